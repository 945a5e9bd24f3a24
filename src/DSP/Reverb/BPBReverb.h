#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Reverb/CombDamp.h"
#include "DSP/Reverb/StretchedAllPass.h"
#include "DSP/dsp_core/BiquadRBJ.h"
#include "DSP/dsp_core/ReverbAllPass.h"
#include "DSP/dsp_core/ReverbDetune.h"
#include "DSP/dsp_core/Smoothing.h"

#include <array>

// The spring reverb. Each channel runs one chain: a band limit (80 Hz high-pass, 3800 Hz
// low-pass), a dispersion chain of 35 stretched all-passes that turns an impulse into the falling
// chirp of a spring, two damped and swept all-pass diffusers, and three parallel damped combs,
// each followed by its own swept delay; the comb outputs are summed and halved. The combs'
// feedback follows `decayMs`, their delays `roomScale`; whoever changes either raises
// `needsUpdate`.
class BPBReverb : public MixableEffectBase
{
public:
    static constexpr int numCombs = 6;
    static constexpr int dispersionStages = 35;
    static constexpr int numDiffusers = 4;
    // The output is the mean of a channel's three combs times this.
    static constexpr double combScale = 1.5;
    // The band limit and the dispersion are pure feed-forward, so they run over a chunk of the
    // block stage by stage; the diffusers and combs follow, stage by stage as far as their lines
    // can be read ahead.
    static constexpr int chunkSize = 64;

    // Per comb (0..2 left, 3..5 right): delay at scale 1, then the depth and rate of its detune.
    struct CombSetting
    {
        double delayMs, detuneDepthMs, detuneRateHz;
    };
    static constexpr std::array<CombSetting, numCombs> combSettings { {
        { 35.7, 3.0, 0.13 },
        { 42.7, 5.0, 0.31 },
        { 48.3, 7.0, 0.43 },
        { 32.9, 2.7, 0.17 },
        { 41.3, 5.3, 0.33 },
        { 51.1, 8.1, 0.41 },
    } };
    // Diffuser delays (0, 1 left, 2, 3 right; each pair first, then second in the chain).
    static constexpr std::array<double, numDiffusers> diffuserDelayMs { 5.0, 1.7, 5.0, 1.7 };

    BPBReverb();

    // Left is channel 0; right is channel 1, or channel 0 again for a one-channel block, which
    // then holds the right result.
    void processBuffer (double** channels, int numChannels, int numSamples) override;

    bool needsUpdate = true;
    std::array<CombDamp<1000>, numCombs> combs;
    std::array<VazirEru::ReverbAlgo::Detune, numCombs> detunes;
    std::array<StretchedAllPass, dispersionStages> dispersionL, dispersionR;
    VazirEru::FilterIIR::BiquadRBJ lowPass { VazirEru::FilterIIR::lowPass, 3800.0, 0.5, 0.0, 44100.0 };
    VazirEru::FilterIIR::BiquadRBJ highPass { VazirEru::FilterIIR::highPass, 80.0, 0.5, 0.0, 44100.0 };
    std::array<VazirEru::ReverbAlgo::AllPassDampDetuned<10>, numDiffusers> diffusers;
    double roomScale = 1.0; // target scale of the comb delays
    double decayMs = 1000.0; // the combs' circulating signal falls 60 dB in this time
    VazirEru::Smoothing::SmootherGeneric<double> scaleSmoother { 100.0, 1.0 };

protected:
    // Clears the comb, detune and diffuser buffers and the filter states for the rate and
    // restarts the write positions; the dispersion histories (unless not finite) and the
    // oscillator phases stay. Not for the audio thread.
    void initialize (double sampleRate, int numChannels, int blockSize) override;

private:
    void update() noexcept;

    // The diffusers and the combs with their detunes over n sample pairs in place, interleaved
    // left, right.
    void processChunk (double* pairs, int n) noexcept;
    // The combs with their detunes alone, over a stretch without a pending update.
    void combSpan (double* pairs, int n) noexcept;

    // One chunk of sample pairs, interleaved left, right.
    std::array<double, 2 * chunkSize> chunk {};
};
