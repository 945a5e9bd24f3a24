#include "DSP/Reverb/ReverbTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace reverbtest;

TEST (ReverbEngines, SilenceGivesSilenceAndAnImpulseStaysFiniteAtEveryDeviceRate)
{
    for (const auto& kind : allEngines())
        for (const double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0 })
        {
            // The longest decay and the largest room: the most the loops hold.
            auto engine = kind.make();
            engine->setDecay (100.0);
            engine->setSize (80.0);
            engine->unit().prepare (rate, 2, 4096);

            testsupport::Block silence ((int) rate / 2);
            testsupport::runInChunks (engine->unit(), silence);
            EXPECT_EQ (silence.buffer.getMagnitude (0, silence.numSamples()), 0.0) << kind.name << " " << rate;

            auto ir = impulseResponse (engine->unit(), (int) (2 * rate));
            EXPECT_TRUE (testsupport::allFinite (ir.buffer)) << kind.name << " " << rate;
            const float peak = ir.buffer.getMagnitude (0, ir.numSamples());
            EXPECT_GT (peak, 0.01f) << kind.name << " " << rate;
            EXPECT_LT (peak, 1.0f) << kind.name << " " << rate;
            const int tail = (int) rate / 10;
            EXPECT_GT (testsupport::rms (ir.channel (0) + ir.numSamples() - tail, tail), 1.0e-5)
                << kind.name << " " << rate << ": still ringing after 2 s";
        }
}

// Each loop law as given: the plate's and the spring's lines lose 60 dB over their decay length
// (6.5 s and 5 s at 100 %), less what their damping takes; the hall applies its gain on every pass
// from section to section, so it falls in about half its nominal 6.5 s. At 0 nothing recirculates
// (the hall's all-pass stages still ring a little on their own).
TEST (ReverbEngines, TailFallsSixtyDecibelsInATimeThatGrowsWithTheDecay)
{
    struct Case
    {
        const char* name;
        double decay, shortest, longest; // seconds
    };
    const Case cases[] = {
        { "Hall", 0.0, 0.0, 0.8 },     { "Hall", 10.0, 0.3, 1.0 },     { "Hall", 25.0, 0.8, 1.4 },
        { "Hall", 50.0, 1.5, 2.2 },    { "Hall", 100.0, 3.0, 3.9 },    { "Plate", 0.0, 0.0, 0.1 },
        { "Plate", 10.0, 0.42, 0.68 }, { "Plate", 25.0, 1.05, 1.7 },   { "Plate", 50.0, 2.1, 3.4 },
        { "Plate", 100.0, 4.2, 6.8 },  { "Spring", 0.0, 0.0, 0.1 },    { "Spring", 10.0, 0.32, 0.53 },
        { "Spring", 25.0, 0.8, 1.3 },  { "Spring", 50.0, 1.6, 2.6 },   { "Spring", 100.0, 3.2, 5.2 },
    };
    const double rate = 48000.0;
    double previous = 0.0;
    std::string previousName;
    for (const auto& c : cases)
    {
        for (const auto& kind : allEngines())
        {
            if (kind.name != c.name)
                continue;
            auto engine = kind.make();
            engine->setDecay (c.decay);
            engine->unit().prepare (rate, 2, 4096);
            auto ir = impulseResponse (engine->unit(), (int) (rate * (1.0 + c.decay / 100.0 * 11.0)));
            const double fall = fallTimeSeconds (ir, rate);
            EXPECT_GE (fall, c.shortest) << c.name << " at " << c.decay;
            EXPECT_LE (fall, c.longest) << c.name << " at " << c.decay;
            if (previousName == c.name)
            {
                EXPECT_GT (fall, previous) << c.name << " at " << c.decay;
            }
            previous = fall;
            previousName = c.name;
        }
    }
}

// A decaying tail must never be stored in subnormal numbers, which cost many times a normal
// sample to compute and can circle there for ever, and it must end in exact silence.
TEST (ReverbEngines, DecayingTailNeverLingersInSubnormalsAndEndsInExactSilence)
{
    for (const auto& kind : allEngines())
    {
        auto engine = kind.make();
        engine->setDecay (10.0);
        engine->unit().prepare (44100.0, 2, 4096);
        testsupport::Block block (44100 / 2);
        block.channel (0)[0] = block.channel (1)[0] = 1.0;
        for (int halfSecond = 0; halfSecond < 24; ++halfSecond)
        {
            testsupport::runInChunks (engine->unit(), block);
            SubnormalCount subnormals;
            engine->countSubnormals (subnormals);
            EXPECT_EQ (subnormals.count, 0) << kind.name << " after " << (halfSecond + 1) * 0.5 << " s";
            if (subnormals.count != 0)
                break;
            if (halfSecond == 23)
            {
                EXPECT_EQ (block.buffer.getMagnitude (0, block.numSamples()), 0.0f) << kind.name;
            }
            block.buffer.clear();
        }
    }
}

// Preparing again ends the tail: an engine fed noise, prepared again and fed silence is silent,
// so a device restart plays nothing stale. The spring alone keeps its dispersion histories (a few
// samples of its chirp), unless they hold a value that is not finite: whatever the engine, one
// that a NaN or an infinity has reached answers an impulse with a finite tail once prepared again.
TEST (ReverbEngines, PrepareEndsTheTailAndAnyValueThatIsNotFinite)
{
    for (const auto& kind : allEngines())
    {
        auto engine = kind.make();
        engine->setDecay (100.0);
        engine->unit().prepare (48000.0, 2, 4096);

        fillWithNoise (engine->unit());
        engine->unit().prepare (48000.0, 2, 4096);
        testsupport::Block silence (48000);
        testsupport::runInChunks (engine->unit(), silence);
        if (kind.name != "Spring")
        {
            EXPECT_EQ (silence.buffer.getMagnitude (0, silence.numSamples()), 0.0f) << kind.name;
        }

        for (const double bad : { std::nan (""), HUGE_VAL })
        {
            testsupport::Block broken (512);
            broken.fillNoise (0.5);
            broken.channel (0)[100] = broken.channel (1)[101] = bad;
            testsupport::runInChunks (engine->unit(), broken);
            engine->unit().prepare (48000.0, 2, 4096);

            auto ir = impulseResponse (engine->unit(), 48000);
            EXPECT_TRUE (testsupport::allFinite (ir.buffer)) << kind.name << " after " << bad;
            EXPECT_GT (ir.buffer.getMagnitude (0, ir.numSamples()), 0.01f) << kind.name << " after " << bad;
        }
    }
}

TEST (ReverbEngines, OneChannelBlockHoldsTheRightResult)
{
    for (const auto& kind : allEngines())
    {
        auto stereo = kind.make();
        auto mono = kind.make();
        for (auto* e : { stereo.get(), mono.get() })
        {
            e->setDecay (50.0);
            e->unit().prepare (48000.0, 2, 4096);
        }
        auto stereoIr = impulseResponse (stereo->unit(), 9600);
        testsupport::Block monoIr (9600, 1);
        monoIr.channel (0)[0] = 1.0;
        testsupport::runInChunks (mono->unit(), monoIr);
        for (int i = 0; i < 9600; ++i)
            ASSERT_EQ (monoIr.channel (0)[i], stereoIr.channel (1)[i]) << kind.name << " sample " << i;
    }
}
} // namespace
