#include "DSP/Common/MultibandSplitter.h"
#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <utility>

using testsupport::Block;

namespace
{
constexpr double splitterRate = 44100.0;

struct Crossovers
{
    double lo, hi;
};

void prepareSplitter (MultibandSplitter& s, Crossovers x, int capacity = 4096)
{
    s.prepare (splitterRate, 2, capacity);
    s.setLoFreq (x.lo);
    s.setHiFreq (x.hi);
}

// Bands left as split: the block comes back as their plain sum.
void untouched (juce::AudioBuffer<double>*, int) {}

// Splitting or recombining a block by hand would drop the tail of one longer than the band
// buffers; processInBands is the only way in.
template <typename Splitter, typename = void>
struct canSplitByHand : std::false_type
{
};
template <typename Splitter>
struct canSplitByHand<Splitter, std::void_t<decltype (std::declval<Splitter&>().splitSignal (nullptr, 0, 0))>>
    : std::true_type
{
};
template <typename Splitter, typename = void>
struct canCombineByHand : std::false_type
{
};
template <typename Splitter>
struct canCombineByHand<Splitter, std::void_t<decltype (std::declval<Splitter&>().combineBuffers (nullptr, 0, 0))>>
    : std::true_type
{
};
static_assert (! canSplitByHand<MultibandSplitter>::value && ! canCombineByHand<MultibandSplitter>::value);
} // namespace

// The bands always sum to the input through the two crossovers' all-passes, which is exactly
// what the dry path's alignment does, so wet and dry never comb-filter.
TEST (MultibandSplitter, BandsSumToTheAlignedInput)
{
    const Crossovers cases[] = { { 200.0, 2000.0 }, { 90.0, 12000.0 }, { 3000.0, 300.0 } };
    for (const auto x : cases)
    {
        MultibandSplitter split, reference;
        prepareSplitter (split, x);
        prepareSplitter (reference, x);

        Block block (2048), aligned (2048);
        block.channel (0)[0] = 1.0; // an impulse on the left, a decaying tone on the right
        for (int i = 0; i < 2048; ++i)
            block.channel (1)[i] = std::sin (0.07 * i) * std::exp (-0.001 * i);
        aligned.buffer.makeCopyOf (block.buffer);

        {
            testsupport::RealtimeGuard guard;
            split.processInBands (block.channels(), 2, 2048, untouched);
        }
        for (int i = 0; i < 2048; ++i)
        {
            double l = aligned.channel (0)[i], r = aligned.channel (1)[i];
            reference.align (l, r);
            ASSERT_NEAR (block.channel (0)[i], l, 1e-12) << x.lo << "/" << x.hi << " @ " << i;
            ASSERT_NEAR (block.channel (1)[i], r, 1e-12) << x.lo << "/" << x.hi << " @ " << i;
        }
    }
}

TEST (MultibandSplitter, AsAUnitItsWetPathIsTheAlignmentLikeMultibandAlign)
{
    MultibandSplitter split;
    prepareSplitter (split, { 150.0, 5000.0 });
    MultibandAlign align;
    align.prepare (splitterRate, 2, 4096);
    align.setLoFreq (150.0);
    align.setHiFreq (5000.0);

    Block a (1000), b (1000);
    a.fillSine (321.0, splitterRate);
    b.fillSine (321.0, splitterRate);
    {
        testsupport::RealtimeGuard guard;
        split.process (a.channels(), 2, 1000);
        align.process (b.channels(), 2, 1000);
    }
    for (int i = 0; i < 1000; i += 7)
        ASSERT_DOUBLE_EQ (a.channel (1)[i], b.channel (1)[i]);
}

TEST (MultibandSplitter, MonoBlockSplitsChannelZeroIntoBothBandChannels)
{
    MultibandSplitter split;
    prepareSplitter (split, { 200.0, 2000.0 });
    Block block (256, 2);
    block.fillSine (500.0, splitterRate);
    block.channel (1)[0] = 99.0; // must stay untouched by a one-channel combine
    for (int i = 1; i < 256; ++i)
        block.channel (1)[i] = 99.0;

    split.processInBands (block.channels(), 1, 256, [] (juce::AudioBuffer<double>* bands, int n) {
        for (int band = 0; band < 3; ++band)
            for (int i = 0; i < n; i += 5)
                ASSERT_EQ (bands[band].getSample (0, i), bands[band].getSample (1, i));
    });
    EXPECT_EQ (block.channel (1)[100], 99.0);
}

TEST (MultibandSplitter, MidBandIsInvertedAndCrossoverMovesStayContinuous)
{
    MultibandSplitter split;
    prepareSplitter (split, { 200.0, 2000.0 }, 8820);
    const double centre = std::sqrt (200.0 * 2000.0);

    Block block (8820);
    block.fillSine (centre, splitterRate);
    double correlation = 0.0;
    split.processInBands (block.channels(), 2, 8820, [&] (juce::AudioBuffer<double>* bands, int n) {
        // The block still holds the input here; the bands' sum replaces it afterwards.
        for (int i = 4410; i < n; ++i)
            correlation += block.channel (0)[i] * bands[MultibandSplitter::mid].getSample (0, i);
    });
    EXPECT_LT (correlation, 0.0);

    // Moving a crossover mid-signal keeps the filter memory: no jump in the summed output. The
    // move comes near a crest of the sine, where cleared filters would jump by most of it.
    Block sine (4000);
    sine.fillSine (100.0, splitterRate);
    double previous = 0.0, largestStep = 0.0;
    for (int i = 0; i < 4000; ++i)
    {
        if (i == 1874)
        {
            split.setLoFreq (900.0);
            split.setHiFreq (5000.0);
        }
        double outL[3], outR[3];
        split.splitSample (sine.channel (0)[i], sine.channel (1)[i], outL, outR);
        const double sum = outL[0] + outL[1] + outL[2];
        if (i > 1000)
            largestStep = std::max (largestStep, std::abs (sum - previous));
        previous = sum;
    }
    EXPECT_LT (largestStep, 0.15); // the sine itself moves at most 0.0143 per sample
}

TEST (MultibandSplitter, BlocksLongerThanTheBandBuffersAreProcessedInSlices)
{
    MultibandSplitter sliced, whole;
    prepareSplitter (sliced, { 250.0, 2500.0 }, 300);
    prepareSplitter (whole, { 250.0, 2500.0 }, 3000);

    Block a (3000), b (3000);
    a.fillSine (1234.0, splitterRate);
    b.fillSine (1234.0, splitterRate);
    auto gainBands = [] (juce::AudioBuffer<double>* bands, int n) {
        bands[MultibandSplitter::low].applyGain (0, n, 0.5);
        bands[MultibandSplitter::high].applyGain (0, n, 2.0);
    };
    {
        testsupport::RealtimeGuard guard;
        sliced.processInBands (a.channels(), 2, 3000, gainBands);
    }
    whole.processInBands (b.channels(), 2, 3000, gainBands);
    for (int i = 0; i < 3000; i += 13)
        ASSERT_DOUBLE_EQ (a.channel (0)[i], b.channel (0)[i]) << i;
}

// The master cut keeps only the mid band; computing it alone must give exactly splitSample's.
TEST (MultibandSplitter, KeepMidBandIsTheMidBandOfTheFullSplit)
{
    MultibandSplitter full, midOnly;
    prepareSplitter (full, { 80.0, 5000.0 });
    prepareSplitter (midOnly, { 80.0, 5000.0 });

    Block noise (2000);
    noise.fillNoise (0.7);
    for (int i = 0; i < noise.numSamples(); ++i)
    {
        double bandsL[3] = {}, bandsR[3] = {};
        full.splitSample (noise.channel (0)[i], noise.channel (1)[i], bandsL, bandsR);
        double left = noise.channel (0)[i], right = noise.channel (1)[i];
        midOnly.keepMidBand (left, right);
        ASSERT_EQ (left, bandsL[MultibandSplitter::mid]) << i;
        ASSERT_EQ (right, bandsR[MultibandSplitter::mid]) << i;
    }
}

namespace
{
// Runs a block through the bands; `bandOut` takes the three bands' left channels of the block.
struct BandTap
{
    void operator() (juce::AudioBuffer<double>* bands, int n)
    {
        for (int b = 0; b < 3; ++b)
            last[b].assign (bands[b].getReadPointer (0), bands[b].getReadPointer (0) + n);
    }
    std::vector<double> last[3];
};

double largestDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = a.size() == b.size() ? 0.0 : 1.0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}
} // namespace

// While the bands are idle the all-pass pair stands in for the split; the output stays the
// split's sum, and the split filters are brought up to date before the bands are needed again,
// also across a crossover move made meanwhile. A short bypass replays the kept input from where
// the split stopped, so the bands come back bit for bit.
TEST (MultibandSplitter, BypassWhileTheBandsAreIdleKeepsTheSumAndTheBands)
{
    struct Case
    {
        int idleFrom, idleTo, retuneAt;
        double tolerance;
    };
    const Case cases[] = { { 2048, 2560, -1, 0.0 }, { 6144, 40960, 20480, 1.0e-12 }, { 6144, 40960, -1, 1.0e-12 } };

    for (const auto& c : cases)
    {
        MultibandSplitter always, bypassing;
        prepareSplitter (always, { 150.0, 3000.0 });
        prepareSplitter (bypassing, { 150.0, 3000.0 });
        Block a (256), b (256);
        BandTap tapA, tapB;
        bool sawBypass = false;

        for (int start = 0; start < 51200; start += 256)
        {
            a.fillNoise (0.5);
            a.fillSine (97.0 + start % 7, splitterRate, 0.3, start);
            b.buffer.makeCopyOf (a.buffer);
            if (start == c.retuneAt)
            {
                always.setLoFreq (210.0);
                bypassing.setLoFreq (210.0);
            }

            const bool idle = start >= c.idleFrom && start < c.idleTo;
            always.processInBands (a.channels(), 2, 256, tapA);
            bypassing.processInBands (b.channels(), 2, 256, tapB, idle);
            sawBypass = sawBypass || bypassing.isBypassingSplit();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_NEAR (a.channel (ch)[i], b.channel (ch)[i], 1.0e-12) << "at " << start + i;
            if (! idle && start > c.idleTo)
            {
                for (int band = 0; band < 3; ++band)
                    ASSERT_LE (largestDifference (tapA.last[band], tapB.last[band]), c.tolerance) << "band " << band;
            }
        }
        EXPECT_TRUE (sawBypass);
    }
}

// The block loops run both channels side by side; they must give exactly, bit for bit, what the
// pair-by-pair split and mid band give.
TEST (MultibandSplitter, BlockLoopsMatchThePairStepsBitForBit)
{
    MultibandSplitter byBlock, byPair;
    prepareSplitter (byBlock, { 130.0, 2500.0 });
    prepareSplitter (byPair, { 130.0, 2500.0 });
    Block block (512);
    block.fillNoise (0.7);
    Block copy (512);
    copy.buffer.makeCopyOf (block.buffer);

    BandTap tap;
    byBlock.processInBands (block.channels(), 2, 512, tap);
    for (int i = 0; i < 512; ++i)
    {
        double l[3], r[3];
        byPair.splitSample (copy.channel (0)[i], copy.channel (1)[i], l, r);
        for (int b = 0; b < 3; ++b)
            ASSERT_EQ (tap.last[b][(size_t) i], l[b]) << "band " << b << " at " << i;
    }

    MultibandSplitter midByBlock, midByPair;
    prepareSplitter (midByBlock, { 130.0, 2500.0 });
    prepareSplitter (midByPair, { 130.0, 2500.0 });
    block.buffer.makeCopyOf (copy.buffer);
    midByBlock.keepMidBand (block.channels(), 2, 512);
    for (int i = 0; i < 512; ++i)
    {
        double l = copy.channel (0)[i], r = copy.channel (1)[i];
        midByPair.keepMidBand (l, r);
        ASSERT_EQ (block.channel (0)[i], l);
        ASSERT_EQ (block.channel (1)[i], r);
    }
}
