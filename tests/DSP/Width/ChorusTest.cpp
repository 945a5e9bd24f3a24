#include "DSP/Width/Chorus.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double chorusRate = 48000.0;

// A voice with its sweep stopped adds the input, high-passed and low-passed, at the shortest
// delay: out = x + LP(HP(x)) delayed by 10 ms.
TEST (ChorusFiltered, AddsTheBandLimitedInputDelayed)
{
    VazirEru::Modulation::ChorusFiltered<10, 40> voice;
    voice.depth = 0.0;
    voice.highPass.setFreq (100.0);
    voice.lowPass.setFreq (5000.0);
    voice.init (chorusRate);
    EXPECT_EQ (voice.delayLine.getSize(), 3840); // 80 ms

    VazirEru::FilterIIR::BiquadRBJ highPass { VazirEru::FilterIIR::highPass, 100.0, 0.5, 0.0, chorusRate };
    VazirEru::FilterIIR::BiquadRBJ lowPass { VazirEru::FilterIIR::lowPass, 5000.0, 0.5, 0.0, chorusRate };

    testsupport::Block input (4000, 1);
    input.fillNoise (0.7);
    std::vector<double> filtered (4000);
    for (int i = 0; i < 4000; ++i)
        filtered[(size_t) i] = lowPass.processSample (0, highPass.processSample (0, input.channel (0)[i]));

    for (int i = 0; i < 4000; ++i)
    {
        double x = input.channel (0)[i];
        voice.process (x);
        const double delayed = i >= 480 ? filtered[(size_t) (i - 480)] : 0.0;
        ASSERT_NEAR (x, input.channel (0)[i] + delayed, 1e-12) << i;
    }
}

TEST (ChorusFiltered, OscillatorSineMatchesTheLibrarySineOverItsRange)
{
    const double pi = juce::MathConstants<double>::pi;
    double worst = 0.0;
    for (double x = -1.5 * pi; x <= 3.5 * pi; x += 1e-4)
        worst = std::max (worst, std::abs (VazirEru::Modulation::sineOfPhase (x) - std::sin (x)));
    EXPECT_LT (worst, 1e-14);
}

// Blocks of any length give what single samples give.
TEST (ChorusFiltered, BlocksMatchSingleSamples)
{
    Chorus::Voice bySample, byBlock;
    for (auto* v : { &bySample, &byBlock })
    {
        v->depth = 0.8;
        v->lfoOffset = 1.0;
        v->setLfoRate (3.0);
        v->highPass.setFreq (150.0);
        v->lowPass.setFreq (3000.0);
        v->init (chorusRate);
    }
    testsupport::Block input (20000, 1);
    input.fillNoise (0.5);
    testsupport::Block blocks (20000, 1);
    blocks.buffer.makeCopyOf (input.buffer);

    for (int i = 0; i < 20000; ++i)
        bySample.process (input.channel (0)[i]);
    for (int start = 0, size = 1; start < 20000; start += size, size = size * 3 % 1000 + 1)
        byBlock.process (blocks.channel (0) + start, std::min (size, 20000 - start));

    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ (blocks.channel (0)[i], input.channel (0)[i]) << i;
    EXPECT_EQ (byBlock.lfoPhase, bySample.lfoPhase);
}

// Chorus voices sweep 10 .. 17.5 ms at 0.5 Hz; the right sweep leads the left by a quarter period
// (0.5 s) and starts at its longest delay, the left in the middle.
TEST (Chorus, VoicesSweepTenToSeventeenAndAHalfMillisecondsAQuarterPeriodApart)
{
    Chorus chorus;
    chorus.prepare (chorusRate, 2, 4096);

    const int period = (int) (2.0 * chorusRate);
    const int quarter = period / 4;
    std::vector<double> left, right;
    double x = 0.0;
    for (int i = 0; i < period + quarter; ++i)
    {
        chorus.leftVoice.process (x);
        chorus.rightVoice.process (x);
        left.push_back (chorus.leftVoice.delayLine.getDelayMs());
        right.push_back (chorus.rightVoice.delayLine.getDelayMs());
    }

    EXPECT_NEAR (left[0], 13.75, 1e-12);
    EXPECT_NEAR (right[0], 17.5, 1e-12);
    const auto [minLeft, maxLeft] = std::minmax_element (left.begin(), left.end());
    EXPECT_NEAR (*minLeft, 10.0, 1e-6);
    EXPECT_NEAR (*maxLeft, 17.5, 1e-6);
    for (int i = 0; i < period; ++i)
        ASSERT_NEAR (right[(size_t) i], left[(size_t) (i + quarter)], 1e-9) << i;
}

// The delay lines start empty, so the first 10 ms pass unchanged; a steady input is removed by
// the high pass, so once that settles the chorus passes it unchanged on both channels too.
TEST (Chorus, FirstTenMillisecondsAndSteadyInputPassUnchanged)
{
    Chorus chorus;
    chorus.prepare (chorusRate, 2, 4096);

    testsupport::Block noise (480);
    noise.fillNoise (0.8);
    const juce::AudioBuffer<double> input (noise.buffer);
    {
        testsupport::RealtimeGuard guard;
        chorus.process (noise.channels(), 2, 480);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ (noise.channel (ch)[i], input.getSample (ch, i)) << i;

    testsupport::Block steady ((int) chorusRate);
    steady.fill (1.0);
    for (int start = 0; start < steady.numSamples(); start += 512)
    {
        double* channels[2] = { steady.channel (0) + start, steady.channel (1) + start };
        testsupport::RealtimeGuard guard;
        chorus.process (channels, 2, std::min (512, steady.numSamples() - start));
    }
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (steady.channel (ch)[steady.numSamples() - 1], 1.0, 1e-6);
}

// With one channel both voices read it and it keeps the right voice's result.
TEST (Chorus, OneChannelKeepsTheRightVoice)
{
    Chorus chorus, reference;
    chorus.prepare (chorusRate, 1, 4096);
    reference.prepare (chorusRate, 2, 4096);

    testsupport::Block mono (4096, 1), stereo (4096);
    mono.fillNoise (0.6);
    for (int ch = 0; ch < 2; ++ch)
        stereo.buffer.copyFrom (ch, 0, mono.buffer, 0, 0, 4096);
    {
        testsupport::RealtimeGuard guard;
        chorus.process (mono.channels(), 1, 4096);
        reference.process (stereo.channels(), 2, 4096);
    }
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (mono.channel (0)[i], stereo.channel (1)[i]) << i;
}
} // namespace
