#include "DSP/ReAmp/IRMixer.h"

#include "DSP/ReAmp/ReAmpTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using reamptest::dataOf;
using reamptest::makeWav;

// A speaker stage whose two responses are one-sample impulses, +1 for the small speaker and -1
// for the large one, so that the output shows each speaker's gain directly.
struct ImpulseSpeakers
{
    explicit ImpulseSpeakers (double rate) : plus (makeWav ({ 1.0f }, rate)), minus (makeWav ({ -1.0f }, rate))
    {
        mixer.loadResponses (dataOf (plus), dataOf (minus));
        mixer.prepare (rate, 2, 512);
    }

    // Runs a block of ones and returns it.
    testsupport::Block run (int numSamples)
    {
        testsupport::Block block (numSamples);
        block.fill (1.0);
        for (int start = 0; start < numSamples; start += 512)
        {
            double* channels[2] = { block.channel (0) + start, block.channel (1) + start };
            testsupport::RealtimeGuard guard;
            mixer.process (channels, 2, std::min (512, numSamples - start));
        }
        return block;
    }

    juce::MemoryBlock plus, minus;
    IRMixer mixer;
};

// The loader normalises a unit impulse to 0.125 and the stage makes it up by +18 dB: an overall
// gain of about 0.9929, with only the speaker whose gain is up running.
TEST (IRMixer, AUnitImpulseResponseGivesTheStagesOverallGain)
{
    ImpulseSpeakers speakers (48000.0);
    ASSERT_EQ (speakers.mixer.smallConvolution().getCurrentIRSize(), 1);
    const auto block = speakers.run (1024);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_NEAR (block.buffer.getSample (c, i), 0.99291, 1e-5) << i;
}

// Moving from the small to the large speaker fades one out and the other in, linearly over
// 0.05 s, with both convolutions running meanwhile; then only the large one is heard. Back again,
// the small one is heard again.
TEST (IRMixer, ASizeChangeCrossFadesTheSpeakersOverFiftyMilliseconds)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        ImpulseSpeakers speakers (rate);
        speakers.run (512);

        speakers.mixer.smallGain.setGainLinear (0.0f);
        speakers.mixer.largeGain.setGainLinear (1.0f);
        const int ramp = (int) std::floor (0.05 * rate);
        const auto fade = speakers.run (ramp + 512);
        const double full = 0.125 * IRMixer::makeUpGain;
        for (int i = 0; i < ramp + 512; ++i)
        {
            const double share = std::min (1.0, (i + 1) / (double) ramp);
            ASSERT_NEAR (fade.buffer.getSample (0, i), full * (1.0 - 2.0 * share), 1e-4) << i;
        }

        speakers.mixer.smallGain.setGainLinear (1.0f);
        speakers.mixer.largeGain.setGainLinear (0.0f);
        const auto back = speakers.run (ramp + 512);
        EXPECT_NEAR (back.buffer.getSample (1, ramp + 511), full, 1e-6);
    }
}
} // namespace
