#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Reverb/ReverbApiFDN.h"
#include "DSP/dsp_core/DelayMultiChan.h"
#include "DSP/dsp_core/FirstOrderFilter.h"
#include "DSP/dsp_core/FloatDelay.h"
#include "DSP/dsp_core/Smoothing.h"

#include <array>
#include <cstdint>
#include <emmintrin.h>

namespace Pelbo
{
// The plate reverb: two feedback delay networks of eight lines, one per channel. Each line's
// output passes a short swept delay, a damping low-pass and a high-pass, is mixed with the other
// lines through an 8 x 8 Hadamard matrix and goes back into its line with the input, scaled by a
// gain that makes every line lose 60 dB over the decay length. The odd lines of each network
// take part in the other network's mix. The output is 0.35 times the sum of the filtered lines.
class ReverbFDN8 : public ReverbApiFDN, public MixableEffectBase
{
public:
    static constexpr size_t numLines = 8;
    static constexpr double fullLengthMs = 6500.0;
    static constexpr double mixScale = 0.35355339059327373; // 1 / sqrt(8): the mix keeps energy
    static constexpr double outputScale = 0.35;
    static constexpr double maxLineMs = 1000.0;
    // Sample pairs per pass of processBuffer: the lines are read ahead at most this far.
    static constexpr int chunkSize = 64;

    using Row = std::array<double, numLines>;
    // Sylvester's Hadamard matrix: entry (i, j) is -1 to the number of bits set in (i AND j).
    static const std::array<Row, numLines> k_matrix;
    // Line delays at scale 1, in ms.
    static constexpr Row lineMsL { 29.7, 37.1, 41.1, 43.7, 49.1, 53.3, 61.1, 67.7 };
    static constexpr Row lineMsR { 31.7, 33.9, 39.1, 47.7, 51.9, 51.1, 57.1, 69.3 };

    using Lanes = std::array<float, numLines>;

    // The oscillators of the lines' swept delays, one per line, in single precision, side by side
    // so that they run as vector operations.
    struct DetuneLfos
    {
        // Each oscillator's value at its phase plus offset, then one step forward.
        void next (Lanes& values) noexcept;
        // Phase steps for the stored rates and sample rate.
        void calcPhaseInc() noexcept;

        double sampleRate = 44100.0;
        Lanes speedHz;
        Lanes phaseOffset;
        Lanes phase {};
        Lanes phaseInc {};
    };

    ReverbFDN8();

    void processSample (double& left, double& right) override;
    void setLength (double percent) override;
    void setRoomSize (double percent) override;
    void setDampHi (double hz) override;
    void setDampLo (double hz) override;
    void setDetuneDepth (double ms) override;
    void setDetuneSpeed (double hz) override;

    // Channel 0 and channel 1 (channel 0 twice for a one-channel block, which then holds the
    // right result), as processSample on each pair.
    void processBuffer (double** channels, int numChannels, int numSamples) override;

    // One network's mixing: out = k_matrix * in / sqrt(8).
    static void mix (const Row& in, Row& out) noexcept;

    std::array<VazirEru::ReverbAlgo::FloatDelay, numLines> linesL, linesR;
    // One filter per line of each network: the high damping (low-pass), then the low (high-pass).
    FirstOrderFilterBank<numLines> dampHiL { FirstOrderFilter::Form::lowPass, 5000.0 };
    FirstOrderFilterBank<numLines> dampHiR { FirstOrderFilter::Form::lowPass, 5000.0 };
    FirstOrderFilterBank<numLines> dampLoL { FirstOrderFilter::Form::highPass, 80.0 };
    FirstOrderFilterBank<numLines> dampLoR { FirstOrderFilter::Form::highPass, 80.0 };
    VazirEru::Smoothing::SmootherGeneric<double> scaleSmoother { 100.0, 1.0 };
    bool needsUpdate = true;
    std::array<double, numLines> detuneDepthMs;
    // Channel 0 sweeps the left line's output, channel 1 the right line's.
    std::array<VazirEru::ReverbAlgo::DelayMultiChan<100, 2>, numLines> detunes;
    DetuneLfos lfos;
    Row gainsL {}, gainsR {};
    double lengthMs = 1000.0; // a circulating signal falls 60 dB in this time
    double roomScale = 1.0;   // every line delay is its table value times the scale

protected:
    // Clears every buffer and filter state for the rate and places the lines for their delays;
    // the oscillators keep their phases. Not for the audio thread.
    void initialize (double sampleRate, int numChannels, int blockSize) override;

private:
    void update() noexcept;
    void placeLines (double scale) noexcept;
    // n sample pairs in place, interleaved left, right.
    void processPairs (double* pairs, int n) noexcept;
    // As many pairs as every line can be read ahead of its writes (one while the size glides).
    void processSpan (double* pairs, int n) noexcept;

    // Each line's swept delay for the oscillators' values: in ms, and in whole frames and a
    // fraction of one as setAllDelaysMs would place it.
    void placeSweeps (const Lanes& sweep) noexcept;
    // Each line's left and right gain side by side.
    void pairGains (__m128d* pairs) const noexcept;

    // One chunk of sample pairs, interleaved left, right.
    std::array<double, 2 * chunkSize> chunk {};
    Lanes sweepMs {}, sweepFractions {};
    std::array<std::int32_t, numLines> sweepFrames {};
};
} // namespace Pelbo
