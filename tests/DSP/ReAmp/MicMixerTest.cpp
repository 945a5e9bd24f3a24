#include "DSP/ReAmp/MicMixer.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double micRate = 48000.0;

// The close distance sets the close reverb's size, time, damping and mix.
TEST (MicMixer, CloseDistanceMapsOntoTheCloseReverb)
{
    struct Case
    {
        double distance, size, time, dampHz, mix;
    };
    const Case cases[] {
        { 0.0, 0.0, 0.0, 20000.0, 0.0 },
        { 50.0, 50.0 / 3.0, 1.2, 6324.5553203, 40.6126198 },
        { 100.0, 100.0 / 3.0, 2.4, 2000.0, 50.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.distance);
        MicMixer mics;
        mics.closeVerb.needsUpdate = false;
        mics.setNearDistance (c.distance);
        EXPECT_NEAR (mics.closeVerb.size, c.size, 1e-12);
        EXPECT_NEAR (mics.closeVerb.time, c.time, 1e-12);
        EXPECT_TRUE (mics.closeVerb.needsUpdate);
        EXPECT_NEAR (mics.closeVerb.damping.freq, c.dampHz, 1e-6);
        EXPECT_NEAR (mics.closeVerb.getMix(), c.mix, 1e-6);
    }
}

// The stage's output for a noise burst followed by silence, with these gains.
testsupport::Block record (MicMixer& mics, double closeGain, double roomGain)
{
    mics.roomVerb.time = 30.0;
    mics.roomVerb.needsUpdate = true;
    mics.closeGain.setGainLinear (closeGain);
    mics.roomGain.setGainLinear (roomGain);
    mics.prepare (micRate, 2, 512);

    testsupport::Block block (9600);
    block.fillNoise (0.5);
    juce::FloatVectorOperations::clear (block.channel (0) + 2400, 7200);
    juce::FloatVectorOperations::clear (block.channel (1) + 2400, 7200);
    for (int start = 0; start < block.numSamples(); start += 512)
    {
        double* channels[2] = { block.channel (0) + start, block.channel (1) + start };
        testsupport::RealtimeGuard guard;
        mics.process (channels, 2, std::min (512, block.numSamples() - start));
    }
    return block;
}

// The output is the close path plus the room path, each behind its gain: with the room gain at 0
// only the close path is heard, with the close gain at 0 only the room reverb; at close distance
// 0 the close path is the block itself times its gain.
TEST (MicMixer, OutputIsTheCloseAndRoomPathsBehindTheirGains)
{
    testsupport::Block input (9600);
    input.fillNoise (0.5);
    juce::FloatVectorOperations::clear (input.channel (0) + 2400, 7200);
    juce::FloatVectorOperations::clear (input.channel (1) + 2400, 7200);

    MicMixer closeOnly;
    closeOnly.setNearDistance (0.0);
    const auto close = record (closeOnly, 0.7, 0.0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.numSamples(); ++i)
            ASSERT_NEAR (close.buffer.getSample (c, i), 0.7 * input.buffer.getSample (c, i), 1e-15) << i;

    MicMixer roomOnly;
    roomOnly.setNearDistance (40.0);
    const auto room = record (roomOnly, 0.0, 1.5);
    MicMixer::Reverb reference;
    reference.time = 30.0;
    reference.prepare (micRate, 2, 512);
    testsupport::Block expected (input.numSamples());
    expected.buffer.makeCopyOf (input.buffer);
    for (int start = 0; start < expected.numSamples(); start += 512)
    {
        double* channels[2] = { expected.channel (0) + start, expected.channel (1) + start };
        reference.process (channels, 2, std::min (512, expected.numSamples() - start));
    }
    double tail = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.numSamples(); ++i)
        {
            ASSERT_NEAR (room.buffer.getSample (c, i), 1.5 * expected.buffer.getSample (c, i), 1e-12) << i;
            tail += i >= 2400 ? std::abs (room.buffer.getSample (c, i)) : 0.0;
        }
    EXPECT_GT (tail, 1.0) << "the room rings on after the burst";

    // Both at once: the sum of the two.
    MicMixer both;
    both.setNearDistance (0.0);
    const auto mixed = record (both, 0.7, 1.5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.numSamples(); ++i)
            ASSERT_NEAR (mixed.buffer.getSample (c, i), close.buffer.getSample (c, i) + room.buffer.getSample (c, i), 1e-12) << i;
}
} // namespace
