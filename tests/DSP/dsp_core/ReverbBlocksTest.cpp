#include "DSP/dsp_core/DelayMultiChan.h"
#include "DSP/dsp_core/FastSine.h"
#include "DSP/dsp_core/FirstOrderFilter.h"
#include "DSP/dsp_core/FloatDelay.h"
#include "DSP/dsp_core/ReverbDetune.h"
#include "DSP/dsp_core/ReverbLanes.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr float pi = 3.14159265f;

TEST (FastSine, PassesZeroAndPeaksWhereTheSineDoes)
{
    struct Case
    {
        float p, expected;
    };
    const Case cases[] = { { 0.0f, 0.0f },           { pi / 2, 0.99481f }, { -pi / 2, -0.99481f },
                           { pi, 0.0f },             { -pi, 0.0f },        { pi / 6, 0.55267f },
                           { -pi / 6, -0.55267f } };
    for (const auto& c : cases)
        EXPECT_NEAR (fastSine (c.p), c.expected, 1.0e-5f) << c.p;
}

// 20 kHz reaches these filters as damping and cut defaults at every device rate; at 22.05 and
// 32 kHz that lies at or past Nyquist.
TEST (FirstOrderFilter, StaysStableAtTwentyKilohertzOnEveryDeviceRate)
{
    for (const double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0 })
        for (const auto form : { FirstOrderFilter::Form::lowPass, FirstOrderFilter::Form::highPass })
        {
            FirstOrderFilter f (form, 20000.0);
            f.prepare (rate);
            EXPECT_LT (std::abs (f.a1), 1.0) << rate;
            double y = f.process (1.0);
            for (int i = 0; i < 2000; ++i)
                y = f.process (0.0);
            EXPECT_LT (std::abs (y), 1.0e-12) << rate << ": the impulse response dies away";
        }
}

TEST (FirstOrderFilter, LowPassKeepsDcHighPassRemovesItAndACutOffChangeKeepsTheState)
{
    FirstOrderFilter low (FirstOrderFilter::Form::lowPass, 1000.0);
    FirstOrderFilter high (FirstOrderFilter::Form::highPass, 1000.0);
    low.prepare (48000.0);
    high.prepare (48000.0);
    double l = 0.0, h = 0.0;
    for (int i = 0; i < 4800; ++i)
    {
        l = low.process (1.0);
        h = high.process (1.0);
    }
    EXPECT_NEAR (l, 1.0, 1.0e-12);
    EXPECT_NEAR (h, 0.0, 1.0e-12);

    low.setFreq (200.0);
    EXPECT_NEAR (low.process (1.0), 1.0, 1.0e-12) << "no jump: the state stays";
}

// Each line c carries its own ramp; reading it back d samples late must give that ramp d samples
// back, also after the buffer has wrapped several times. At 22.05 kHz eight lines of 250 ms give
// 44100 slots, not a multiple of 8: without rounding up, the lines trade slots after a wrap.
template <int maxMs, int channels>
void checkLinesKeepTheirOwnSamples (double rate, int expectedLength)
{
    VazirEru::ReverbAlgo::DelayMultiChan<maxMs, channels> lines;
    lines.prepare (rate, 2, 1);
    EXPECT_EQ (lines.length, expectedLength) << rate;
    EXPECT_EQ (lines.length % channels, 0);

    const float samplesPerMs = static_cast<float> (rate * 0.001);
    const float delaySamples[] = { 10.25f, 0.0f, 3.5f, 100.75f, 7.0f, 0.5f, 60.0f, 1.0f };
    for (int c = 0; c < channels; ++c)
        lines.setDelayMs (c, delaySamples[c] / samplesPerMs);

    auto input = [] (int c, int n) { return static_cast<float> (1000 * (c + 1) + n % 4000); };
    const int frames = 3 * lines.length / channels;
    testsupport::RealtimeGuard guard;
    for (int n = 0; n < frames; ++n, lines.advance())
        for (int c = 0; c < channels; ++c)
        {
            const float x = input (c, n);
            const float y = lines.read (c, x);
            lines.write (c, x);
            const float d = lines.delayMs[(size_t) c] * samplesPerMs;
            const int back = (int) d;
            const double f = d - (float) back;
            if (n < back + 1 || n % 4000 < back + 1)
                continue;
            const double expected = (1.0 - f) * input (c, n - back) + f * input (c, n - back - 1);
            ASSERT_NEAR (y, expected, 0.02) << "line " << c << " frame " << n << " at " << rate;
        }
}

TEST (DelayMultiChan, LinesKeepTheirOwnSamplesAcrossWrapsAtEveryRate)
{
    checkLinesKeepTheirOwnSamples<250, 8> (22050.0, 44104);
    checkLinesKeepTheirOwnSamples<250, 8> (32000.0, 64000);
    checkLinesKeepTheirOwnSamples<250, 8> (44100.0, 88200);
    checkLinesKeepTheirOwnSamples<250, 8> (48000.0, 96000);
    checkLinesKeepTheirOwnSamples<100, 2> (22050.0, 4410);
    checkLinesKeepTheirOwnSamples<100, 2> (44100.0, 8820);
}

TEST (Detune, BelowOneSampleOfDelayItInterpolatesBetweenTheCurrentAndThePreviousInput)
{
    VazirEru::ReverbAlgo::Detune detune;
    detune.depthMs = 1.0 / 48.0; // swept between 0 and one sample
    detune.rateHz = 5.0;
    detune.prepare (48000.0);

    // The oscillator, stepped alongside: its value s sets a delay of (s + 1) / 2 of a sample.
    double phase = 0.0;
    const double step = 5.0 / 48000.0 * 6.28318530718;
    double previous = 0.0;
    for (int n = 1; n < 20000; ++n)
    {
        const double input = 0.01 * n;
        const double s = fastSine (static_cast<float> (phase));
        phase += step;
        if (phase >= 3.14159265359)
            phase -= 6.28318530718;

        double x = input;
        detune.process (x);
        const double expected = input - (s + 1.0) * 0.5 * (input - previous);
        ASSERT_NEAR (x, expected, 1.0e-3) << n;
        previous = input;
    }
}

// The spans and lanes the reverbs run on must give bit for bit what the scalar steps give: delay
// lines read and written a stretch at a time (a line below one sample of delay, one of two and a
// half samples, across the wraps), swept delays a run at a time (past the end of their plans, below
// one sample at the sweep's trough, and reaching almost the whole line, where they go sample by
// sample), and two filters side by side; on noise that reaches down to the tail floor (flushed)
// and below the smallest normal double.
TEST (ReverbLanes, SpansAndLanesMatchTheScalarStepsBitForBit)
{
    using namespace VazirEru::ReverbAlgo;
    juce::Random random (7);
    auto noise = [&random] (int n) {
        std::vector<double> x ((size_t) (2 * n));
        const double scale[] = { 1.0, 1.0e-29, 1.0e-31, 1.0e-309 };
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (random.nextDouble() - 0.5) * scale[i % 7 % 4];
        return x;
    };
    auto sameBits = [] (const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
    };
    const int total = 3000;

    for (const double delaySamples : { 0.3, 2.5 })
    {
        FloatDelay scalar, spanned;
        for (auto* line : { &scalar, &spanned })
        {
            line->prepare (48000.0, 10.0);
            line->setDelayMs (delaySamples / 48.0);
        }
        const auto in = noise (total);
        std::vector<double> expected ((size_t) total), got ((size_t) total);
        for (int i = 0; i < total; ++i)
        {
            expected[(size_t) i] = scalar.read (in[(size_t) (2 * i)]);
            scalar.write (in[(size_t) (2 * i)]);
        }
        for (int i = 0; i < total;)
        {
            const int n = std::min ({ total - i, std::max (1, spanned.wholeDelay()), 1 + i % 5 });
            spanned.readSpan (in.data() + 2 * i, got.data() + i, 1, n);
            spanned.writeSpan (in.data() + 2 * i, 2, n);
            i += n;
        }
        EXPECT_TRUE (sameBits (got, expected)) << delaySamples;
        EXPECT_EQ (spanned.buffer, scalar.buffer);
    }

    struct Sweep
    {
        double depthMs, rateHz;
    };
    for (const auto sweep : { Sweep { 3.0, 90.0 }, Sweep { 1.0 / 48.0, 37.0 }, Sweep { 99.9, 20.0 } })
    {
        Detune scalar, spanned;
        for (auto* detune : { &scalar, &spanned })
        {
            detune->depthMs = sweep.depthMs;
            detune->rateHz = sweep.rateHz;
            detune->prepare (48000.0);
        }
        auto x = noise (total);
        auto expected = x;
        for (int i = 0; i < total; ++i)
            scalar.process (expected[(size_t) (2 * i)]);
        for (int i = 0; i < total;)
        {
            const int n = std::min (total - i, 1 + (i * 7) % 100);
            spanned.processSpan (x.data() + 2 * i, 2, n);
            i += n;
        }
        EXPECT_TRUE (sameBits (x, expected)) << sweep.depthMs;
        EXPECT_EQ (spanned.buffer, scalar.buffer);
        EXPECT_EQ (spanned.readPos, scalar.readPos);
    }

    FirstOrderFilter scalar[2] = { FirstOrderFilter (FirstOrderFilter::Form::lowPass, 3000.0),
                                   FirstOrderFilter (FirstOrderFilter::Form::highPass, 90.0) };
    FirstOrderFilter paired[2] = { scalar[0], scalar[1] };
    const auto in = noise (total);
    std::vector<double> expected ((size_t) (2 * total)), got ((size_t) (2 * total));
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = scalar[i % 2].process (in[i]);
    {
        FirstOrderLanes lanes (paired[0], paired[1]);
        for (int i = 0; i < total; ++i)
            _mm_storeu_pd (got.data() + 2 * i, lanes.process (_mm_loadu_pd (in.data() + 2 * i)));
    }
    EXPECT_TRUE (sameBits (got, expected));
    EXPECT_EQ (paired[1].y1, scalar[1].y1) << "the lanes hand their state back";
}
} // namespace
