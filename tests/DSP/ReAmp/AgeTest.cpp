#include "DSP/ReAmp/MultiIR.h"

#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double ageRate = 48000.0;

// The generator the age stage draws from, written out: state = state * 0x5DEECE66D + 11 mod 2^48,
// the value bits 16..47 over 2^32.
struct ReferenceDraws
{
    explicit ReferenceDraws (std::int64_t s) : state ((std::uint64_t) s & mask) {}

    double next()
    {
        state = (state * 0x5DEECE66DULL + 11) & mask;
        return (double) (std::uint32_t) (state >> 16) / 4294967296.0;
    }

    static constexpr std::uint64_t mask = (1ULL << 48) - 1;
    std::uint64_t state;
};

// The age unit at an age, prepared and settled at its mix, with its band limits opened to a
// plain wire so that crackle and dropouts show sample by sample.
struct OpenAgeUnit
{
    explicit OpenAgeUnit (double agePercent)
    {
        unit.setIntensity (agePercent);
        unit.prepare (ageRate, 2, 512);
        age().setMix (100.0);
        age().prepare (ageRate, 2, 512);
        const VazirEru::FilterIIR::BiquadCoefficients wire;
        age().highPass.setCoefficients (wire);
        age().lowPass.setCoefficients (wire);
        age().dropout.gainSmoother.current = 1.0;
    }

    AgeFilter& age() { return unit.ageFilter; }

    // Steady input of 1 on both sides (or on the one channel) through the age filter itself.
    testsupport::Block run (int numSamples, int numChannels = 2)
    {
        testsupport::Block block (numSamples, numChannels);
        block.fill (1.0);
        testsupport::RealtimeGuard guard;
        age().process (block.channels(), numChannels, numSamples);
        return block;
    }

    MultiIR unit;
};

// The age maps onto the mix, the band limits and the crackle and dropout settings; nothing
// cracks or drops out up to 60 %.
TEST (MultiIR, AgeSetsBandLimitsCrackleAndDropouts)
{
    struct Case
    {
        double percent, mix, highPassHz, lowPassHz, threshold, chance;
    };
    const Case cases[] {
        { 0.0, 0.0, 20.0, 20000.0, 1.0 + 0.64518666 * 1.5, -3.1622778e-5 * 1.5 },
        { 60.0, 85.7917, 248.0, 10400.0, 1.0, 0.0 },
        { 100.0, 100.0, 400.0, 4000.0, 0.35481334, 3.1622778e-5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.percent);
        MultiIR unit;
        unit.setIntensity (c.percent);
        const auto& age = unit.ageFilter;
        EXPECT_DOUBLE_EQ (age.age, c.percent / 100.0);
        EXPECT_NEAR (age.getMix(), c.mix, 1e-4);
        EXPECT_NEAR (age.highPass.getFreq(), c.highPassHz, 1e-9);
        EXPECT_NEAR (age.lowPass.getFreq(), c.lowPassHz, 1e-9);
        EXPECT_NEAR (age.crackleThreshold, c.threshold, 1e-6);
        EXPECT_NEAR (age.dropoutChance, c.chance, 1e-11);
    }

    // The figures at full age are the single-precision ones.
    MultiIR full;
    full.setIntensity (100.0);
    EXPECT_EQ (full.ageFilter.crackleThreshold, (double) 0.35481334f);
    EXPECT_EQ (full.ageFilter.dropoutChance, (double) 3.1622778e-5f);
}

// Two draws per stereo sample, left then right, from a fixed start: a side is scaled by its draw
// when that lies above the threshold, so at full age about 64.5 % of each side's samples are
// scaled, by 0.355..1. A one-channel block keeps the right side's result. At 60 % nothing is.
TEST (AgeFilter, CrackleFollowsTheDrawsOfAFixedSeed)
{
    const int n = 48000;
    for (const int numChannels : { 2, 1 })
    {
        SCOPED_TRACE (numChannels);
        OpenAgeUnit full (100.0);
        full.age().dropoutChance = -1.0; // crackle alone
        full.age().random.setSeed (1234);
        const auto block = full.run (n, numChannels);

        ReferenceDraws draws (1234);
        const double threshold = full.age().crackleThreshold;
        int scaled = 0;
        for (int i = 0; i < n; ++i)
        {
            const double r1 = draws.next(), r2 = draws.next();
            const double left = r1 > threshold ? r1 : 1.0, right = r2 > threshold ? r2 : 1.0;
            if (numChannels == 2)
            {
                ASSERT_EQ (block.buffer.getSample (0, i), left) << i;
            }
            ASSERT_EQ (block.buffer.getSample (numChannels - 1, i), right) << i;
            scaled += right < 1.0 ? 1 : 0;
        }
        EXPECT_NEAR (scaled / (double) n, 1.0 - 0.35481334, 0.01);
    }

    OpenAgeUnit sixty (60.0);
    const auto block = sixty.run (n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (block.buffer.getSample (c, i), 1.0) << i;
}

// A dropout falls from unity to -48 dB along the 1.5 ms one-pole curve, turns back the moment it
// lands there, rises along the same curve, and only once back at unity can the next begin.
TEST (AgeFilter, DropoutFallsToItsDepthAndRecoversBeforeTheNextOne)
{
    OpenAgeUnit unit (100.0);
    unit.age().crackleThreshold = 2.0;  // dropouts alone
    unit.age().dropoutChance = 2.0;     // one starts whenever none is under way
    const int n = 9600;
    const auto block = unit.run (n);

    const double coefficient = 1.0 - std::exp (-4.605 / (1.5 * 0.001 * ageRate));
    std::vector<int> bottoms, tops;
    for (int i = 0; i < n; ++i)
    {
        const double g = block.buffer.getSample (0, i);
        ASSERT_EQ (block.buffer.getSample (1, i), g);
        ASSERT_GE (g, DropoutFilter::depth);
        if (g == DropoutFilter::depth)
            bottoms.push_back (i);
        if (g == 1.0)
            tops.push_back (i);
    }
    ASSERT_GE (bottoms.size(), 3u);

    // The first step of the fall, and 99 % of the way after 1.5 ms.
    EXPECT_NEAR (block.buffer.getSample (0, 0), 1.0 - (1.0 - DropoutFilter::depth) * coefficient, 1e-12);
    EXPECT_LT (block.buffer.getSample (0, 72) - DropoutFilter::depth, 0.0101 * (1.0 - DropoutFilter::depth));

    // Each dropout touches the depth once and is back at unity before the next one falls.
    for (size_t k = 0; k + 1 < bottoms.size(); ++k)
    {
        const int bottom = bottoms[k], next = bottoms[k + 1];
        EXPECT_GT (block.buffer.getSample (0, bottom + 1), DropoutFilter::depth);
        const auto top = std::find_if (tops.begin(), tops.end(), [bottom] (int i) { return i > bottom; });
        ASSERT_NE (top, tops.end());
        EXPECT_LT (*top, next);
        for (int i = bottom + 1; i < *top; ++i)
            ASSERT_GE (block.buffer.getSample (0, i), block.buffer.getSample (0, i - 1)) << i;
    }
}

// At age 0 the unit settles to its dry path, where nothing is drawn any more.
TEST (MultiIR, AgeZeroSettlesOffAndStopsDrawing)
{
    MultiIR unit;
    unit.setIntensity (50.0);
    unit.prepare (ageRate, 2, 512);
    unit.setIntensity (0.0);

    testsupport::Block block (4096);
    block.fillNoise (0.5);
    unit.process (block.channels(), 2, 4096);
    ASSERT_TRUE (unit.ageFilter.isSettledOff());

    const auto start = unit.ageFilter.random.getSeed();
    block.fillNoise (0.5);
    const juce::AudioBuffer<double> input (block.buffer);
    {
        testsupport::RealtimeGuard guard;
        unit.process (block.channels(), 2, 4096);
    }
    EXPECT_EQ (unit.ageFilter.random.getSeed(), start);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (block.buffer.getSample (c, i), input.getSample (c, i));
}
} // namespace
