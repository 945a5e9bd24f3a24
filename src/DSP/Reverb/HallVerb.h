#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Reverb/AllPass3DetunedMultiStage.h"
#include "DSP/dsp_core/DelayMultiChan.h"
#include "DSP/dsp_core/FirstOrderFilter.h"

#include <array>
#include <cstddef>
#include <xmmintrin.h>

namespace Pelbo
{
// The hall reverb: a ring of four sections. Each takes the stereo input plus the previous
// section's output scaled by the loop gain, diffuses each channel through two modulated
// all-pass stages, delays it in a line and filters it (20 Hz high-pass, then the damping
// low-pass). The last section feeds the first one of the next sample with left and right
// crossed; the output is half the sum of the four sections. `size` scales every delay and `time`
// sets the loop gain; whoever changes either raises `needsUpdate`, and the next sample takes it.
template <int Channels, int Sections, int StagesPerChannel>
class HallVerb : public MixableEffectBase
{
    static_assert (Channels == 2 && Sections == 4 && StagesPerChannel == 2,
                   "the delay tables are laid out for two channels, four sections and two stages per channel");

public:
    static constexpr int numStages = Channels * Sections * StagesPerChannel;
    static constexpr int numLines = Channels * Sections;
    static constexpr float maxDelayMs = 250.0f;
    // The decay length at time 100 %, and the loop delay at scale 1 that the loop gain is set for.
    static constexpr double fullDecayMs = 6500.0;
    static constexpr double loopMsAtScaleOne = 200.0;

    HallVerb();

    // Left is channel 0; right is channel 1, or channel 0 again for a one-channel block, which
    // then holds the right result.
    void processBuffer (double** channels, int numChannels, int numSamples) override;

    // Cut-off of the eight damping low-passes; their states stay.
    void setDampHi (double hz) noexcept;
    // Modulation depth of every all-pass stage: its delay swings by half of it either way.
    void setDetuneDepth (double ms) noexcept;
    // Rate of every stage's oscillator.
    void setDetuneSpeed (double hz) noexcept;

    std::array<double, 2> feedback {};
    double time = 0.0;     // decay time in percent: time / 100 * 6500 ms
    double loopGain = 0.0; // applied to every signal passed from one section to the next
    double size = 50.0;    // room size in percent
    bool needsUpdate = true;
    // Unscaled delays in ms. Section u owns stages 4u .. 4u + 3 (4u and 4u + 2 in its left
    // chain, 4u + 1 and 4u + 3 in its right) and lines 2u (left) and 2u + 1 (right).
    std::array<float, static_cast<size_t> (numStages)> allPassBaseMs {
        13.3f, 15.1f, 23.1f, 21.9f, // section 0
        17.7f, 19.9f, 31.3f, 29.1f, // section 1
        21.9f, 23.7f, 33.1f, 31.7f, // section 2
        27.1f, 29.9f, 37.3f, 33.7f  // section 3
    };
    std::array<float, static_cast<size_t> (numLines)> lineBaseMs { 49.7f, 51.3f, 53.3f, 57.3f,
                                                                   63.3f, 67.3f, 71.3f, 73.7f };
    float scale = 1.0f;
    AllPass3DetunedMultiStage<250, Channels, Sections, StagesPerChannel> allPasses;
    VazirEru::ReverbAlgo::DelayMultiChan<250, numLines> lines;
    // One per line: the damping low-pass and the 20 Hz high-pass before it.
    FirstOrderFilterBank<static_cast<size_t> (numLines)> damping { FirstOrderFilter::Form::lowPass, 1000.0 };
    FirstOrderFilterBank<static_cast<size_t> (numLines)> lowCut { FirstOrderFilter::Form::highPass, 20.0 };

protected:
    // Clears every buffer, filter state and the fed-back outputs for the rate and restarts the
    // write positions; the oscillators keep their phases. Not for the audio thread.
    void initialize (double sampleRate, int numChannels, int blockSize) override;

private:
    void update() noexcept;
    void processPair (double& left, double& right) noexcept;
    // Lines first .. first + 3 read, as four floats.
    __m128 readLines (size_t first) const noexcept;
    // Four chains, each through one stage: stages first, first + 1, second and second + 1.
    template <size_t first, size_t second>
    __m128 runStages (__m128 x) noexcept;
};

extern template class HallVerb<2, 4, 2>;
} // namespace Pelbo
