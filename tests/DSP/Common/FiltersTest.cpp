#include "DSP/Common/BiquadRBJ.h"
#include "DSP/Common/FilterLWRStereo.h"
#include "DSP/Common/MultibandSplitter.h"
#include "DSP/Common/ToneFilter.h"
#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace VazirEru::FilterIIR;

namespace
{
// |H| of a normalised biquad at frequency f.
double magnitude (const BiquadCoefficients& k, double f, double fs)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * f / fs);
    const auto z2 = z1 * z1;
    return std::abs ((k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2));
}

double toDb (double g) { return 20.0 * std::log10 (g); }

template <typename Filter>
std::vector<double> impulseResponse (Filter& f, int n)
{
    std::vector<double> out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        double l = i == 0 ? 1.0 : 0.0, r = l;
        f.process (l, r);
        out[(size_t) i] = l;
    }
    return out;
}
} // namespace

TEST (BiquadRBJ, LowPassUsesTheOctaveBandwidthTerm)
{
    const auto k = ::BiquadRBJ::calcCoeffs (lowPass, 1000.0, 0.7071, 0.0, 44100.0);
    const double w0 = 6.28318530718 * 1000.0 / 44100.0;
    const double alpha = std::sin (w0) * std::sinh (0.3465735912322998 / 0.7071);
    const double a0 = 1.0 + alpha;
    EXPECT_DOUBLE_EQ (k.a0, a0);
    EXPECT_DOUBLE_EQ (k.a1, -2.0 * std::cos (w0) / a0);
    EXPECT_DOUBLE_EQ (k.a2, (1.0 - alpha) / a0);
    EXPECT_DOUBLE_EQ (k.b1, (1.0 - std::cos (w0)) / a0);

    // The cookbook Q equivalent of that alpha is about 0.98.
    EXPECT_NEAR (std::sin (w0) / (2.0 * alpha), 0.98, 0.01);
}

TEST (BiquadRBJ, ShelvesAreFlatAtZeroGainAndReachTheirGainAtTheEdges)
{
    for (int type : { lowShelf, highShelf })
        for (double q : { 0.2, 0.5, 3.0, 12.0 })
        {
            const auto flat = ::BiquadRBJ::calcCoeffs (type, 635.0, q, 0.0, 44100.0);
            for (double f : { 20.0, 635.0, 5000.0, 20000.0 })
                EXPECT_NEAR (magnitude (flat, f, 44100.0), 1.0, 1e-12) << type << " q " << q;
        }

    // Shelves reach their full gain at DC (low shelf) and Nyquist (high shelf) whatever the slope.
    for (double q : { 0.2, 12.0 })
    {
        const auto lo = ::BiquadRBJ::calcCoeffs (lowShelf, 635.0, q, 9.0, 44100.0);
        const auto hi = ::BiquadRBJ::calcCoeffs (highShelf, 635.0, q, -9.0, 44100.0);
        EXPECT_NEAR (toDb (magnitude (lo, 0.0, 44100.0)), 9.0, 1e-9);
        EXPECT_NEAR (toDb (magnitude (hi, 22050.0, 44100.0)), -9.0, 1e-9);
    }

    // q 0.2..12 maps linearly onto the slope S 0.3..1.5, which takes the place of q in alpha; with
    // A = 1 both shelves have a0 = 2 + 2 alpha.
    const struct
    {
        double q, slope;
    } slopes[] = { { 0.2, 0.3 }, { 6.1, 0.9 }, { 12.0, 1.5 } };
    for (const auto& c : slopes)
        for (int type : { lowShelf, highShelf })
        {
            const double w0 = 6.28318530718 * 635.0 / 44100.0;
            const double alpha = std::sin (w0) * std::sinh (0.3465735912322998 / c.slope);
            const auto k = ::BiquadRBJ::calcCoeffs (type, 635.0, c.q, 0.0, 44100.0);
            EXPECT_NEAR (k.a0, 2.0 + 2.0 * alpha, 1e-12) << type << " q " << c.q;
        }

    // A steeper slope (q 12 maps to S 1.5, q 0.2 to S 0.3) moves more of the gain near the pivot.
    const auto gentle = ::BiquadRBJ::calcCoeffs (lowShelf, 635.0, 0.2, 12.0, 44100.0);
    const auto steep = ::BiquadRBJ::calcCoeffs (lowShelf, 635.0, 12.0, 12.0, 44100.0);
    EXPECT_GT (magnitude (steep, 200.0, 44100.0), magnitude (gentle, 200.0, 44100.0));
}

TEST (BiquadRBJ, TwinsComputeTheSameFilterAndOnlyTheVazirEruOneFlushesDenormals)
{
    ::BiquadRBJ global (lowPass, 3000.0, 0.7, 0.0, 48000.0);
    VazirEru::FilterIIR::BiquadRBJ twin (lowPass, 3000.0, 0.7, 0.0, 48000.0);
    for (int i = 0; i < 64; ++i)
    {
        double gl = std::sin (0.3 * i), gr = gl, vl = gl, vr = gl;
        global.process (gl, gr);
        twin.process (vl, vr);
        ASSERT_EQ (gl, vl);
    }

    ::BiquadRBJ g2 (peaking, 1000.0, 1.0, 0.0, 44100.0);
    VazirEru::FilterIIR::BiquadRBJ v2 (peaking, 1000.0, 1.0, 0.0, 44100.0);
    double tinyG = 1e-310, tinyV = 1e-310, other = 0.0, other2 = 0.0;
    g2.process (tinyG, other);
    v2.process (tinyV, other2);
    EXPECT_NE (tinyG, 0.0);
    EXPECT_EQ (tinyV, 0.0);
}

TEST (FilterLWRStereo, AllPassOrderOneIsTwoFirstOrderAllPasses)
{
    FilterLWRStereo lwr (lrAllPass, 1500.0, 1);
    AllPassFirstOrderStereo a (1500.0), b (1500.0);
    const auto h = impulseResponse (lwr, 256);
    for (int i = 0; i < 256; ++i)
    {
        double l = i == 0 ? 1.0 : 0.0, r = l;
        a.process (l, r);
        b.process (l, r);
        ASSERT_NEAR (h[(size_t) i], l, 1e-15) << i;
    }
}

TEST (FilterLWRStereo, LowPassMinusHighPassIsTheFirstOrderAllPass)
{
    for (double f : { 200.0, 2000.0, 9000.0 })
    {
        FilterLWRStereo lp (lrLowPass, f), hp (lrHighPass, f);
        AllPassFirstOrderStereo ap (f);
        for (int i = 0; i < 512; ++i)
        {
            const double x = i == 0 ? 1.0 : 0.0;
            double l1 = x, r1 = x, l2 = x, r2 = x, l3 = x, r3 = x;
            lp.process (l1, r1);
            hp.process (l2, r2);
            ap.process (l3, r3);
            ASSERT_NEAR (l1 - l2, l3, 1e-12) << f << " @ " << i;
        }
    }
}

TEST (FilterLWRStereo, HigherOrdersSteepenTheSlope)
{
    // Four octaves above a 500 Hz low pass, each order doubles the attenuation in dB.
    double previousDb = 0.0;
    for (int order = 0; order <= 3; ++order)
    {
        FilterLWRStereo lp (lrLowPass, 500.0, order);
        double peak = 0.0;
        for (int i = 0; i < 44100; ++i)
        {
            double l = std::sin (2.0 * M_PI * 8000.0 * i / 44100.0), r = l;
            lp.process (l, r);
            if (i > 22050)
                peak = std::max (peak, std::abs (l));
        }
        const double db = toDb (peak);
        EXPECT_LT (db, previousDb - 20.0) << order;
        previousDb = db;
    }

    // Orders of 4 or more are ignored: the coefficients stay as they were.
    FilterLWRStereo lp (lrLowPass, 500.0, 1);
    const auto before = lp.getSection (0, 0).k.b0;
    lp.setOrder (4);
    lp.setFreq (3000.0);
    EXPECT_EQ (lp.getSection (0, 0).k.b0, before);
}

// A default filter is the 1 kHz order-0 low pass with its coefficients computed, in both twins;
// left uncomputed it would silence everything it is given.
TEST (FilterLWRStereo, DefaultConstructedFilterIsTheComputedOneKilohertzLowPass)
{
    FilterLWRStereo plain, explicitOne (lrLowPass, 1000.0, 0);
    FilterLWRStaticStereo plainTwin, explicitTwin (lrLowPass, 1000.0, 0);
    const auto expected = impulseResponse (explicitOne, 64);
    EXPECT_NE (expected[0], 0.0);
    EXPECT_EQ (impulseResponse (plain, 64), expected);
    EXPECT_EQ (impulseResponse (plainTwin, 64), impulseResponse (explicitTwin, 64));
}

// update() ignores an order outside 0..3; running the sections must not follow it past the eight
// there are (or shift by a negative count), but keep the nearest valid order's sections.
TEST (FilterLWRStereo, OrderOutsideTheTableRunsTheNearestValidOrder)
{
    struct Case
    {
        int validOrder, badOrder;
    };
    for (const auto c : { Case { 3, 4 }, Case { 3, 31 }, Case { 0, -1 }, Case { 0, -40 } })
    {
        FilterLWRStereo reference (lrLowPass, 700.0, c.validOrder), filter (lrLowPass, 700.0, c.validOrder);
        filter.setOrder (c.badOrder);
        EXPECT_EQ (impulseResponse (filter, 256), impulseResponse (reference, 256)) << c.badOrder;
    }
}

// At device rates of 32 or 22.05 kHz the 20 kHz a caller asks for lies at or above Nyquist; the
// filters must stay stable there, and be untouched at 44.1 and 48 kHz.
TEST (FilterNyquistClamp, FiltersStayFiniteAtLowRatesAndUnchangedAtCommonOnes)
{
    for (double fs : { 22050.0, 32000.0 })
    {
        ::BiquadRBJ lp (lowPass, 20000.0, 0.5, 0.0, fs), hp (highPass, 20000.0, 0.5, 0.0, fs);
        ::BiquadRBJ shelf (highShelf, 20000.0, 0.5, 6.0, fs);
        FilterLWRStereo lwr[3] = { { lrLowPass, 20000.0, 3 }, { lrHighPass, 20000.0, 3 }, { lrAllPass, 20000.0, 1 } };
        for (auto& f : lwr)
            f.initialize (fs);
        MultibandSplitter splitter;
        splitter.prepare (fs, 2, 512);
        splitter.setLoFreq (16000.0);
        splitter.setHiFreq (20000.0);

        testsupport::Block block (8192);
        block.fillSine (997.0, fs);
        for (int i = 0; i < block.numSamples(); ++i)
        {
            double& l = block.channel (0)[i];
            double& r = block.channel (1)[i];
            lp.process (l, r);
            hp.process (l, r);
            shelf.process (l, r);
            for (auto& f : lwr)
                f.process (l, r);
        }
        splitter.process (block.channels(), 2, block.numSamples());
        EXPECT_TRUE (testsupport::allFinite (block.buffer)) << fs;
        EXPECT_LT (block.buffer.getMagnitude (0, block.numSamples()), 100.0) << fs;
    }

    for (double fs : { 44100.0, 48000.0 })
    {
        const auto k = ::BiquadRBJ::calcCoeffs (lowPass, 20000.0, 0.5, 0.0, fs);
        const double w0 = 6.28318530718 * 20000.0 / fs;
        const double alpha = std::sin (w0) * std::sinh (0.3465735912322998 / 0.5);
        EXPECT_DOUBLE_EQ (k.a0, 1.0 + alpha) << fs;
    }
}

TEST (ToneFilter, TiltsAroundThePivotAndIsFlatAtZero)
{
    ToneFilter tone;
    tone.prepare (44100.0, 2, 4096);
    tone.setTone (100.0);
    EXPECT_NEAR (toDb (magnitude (tone.lowShelf.getCoefficients(), 0.0, 44100.0)), -12.0, 1e-9);
    EXPECT_NEAR (toDb (magnitude (tone.highShelf.getCoefficients(), 22050.0, 44100.0)), 12.0, 1e-9);

    tone.setTone (0.0);
    testsupport::Block block (1024);
    block.fillSine (440.0, 44100.0, 0.5);
    juce::AudioBuffer<double> input (block.buffer);
    {
        testsupport::RealtimeGuard guard;
        tone.process (block.channels(), 2, 1024);
    }
    for (int i = 0; i < 1024; i += 11)
        ASSERT_NEAR (block.channel (0)[i], input.getSample (0, i), 1e-12);
}
