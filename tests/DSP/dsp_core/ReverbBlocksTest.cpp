#include "DSP/dsp_core/DelayMultiChan.h"
#include "DSP/dsp_core/FastSine.h"
#include "DSP/dsp_core/FirstOrderFilter.h"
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

// Units run side by side in SSE2 lanes must give bit for bit what the scalar units give, on each
// lane's own settings: here a line below one sample of delay beside a fractional one, filters of
// both forms, and detunes of different depths and rates, on noise that reaches down to the tail
// floor (flushed) and below the smallest normal double.
TEST (ReverbLanes, MatchTwoScalarUnitsBitForBit)
{
    using namespace VazirEru::ReverbAlgo;
    FloatDelay lines[2][2];
    FirstOrderFilter filters[2][2] = { { FirstOrderFilter (FirstOrderFilter::Form::lowPass, 3000.0),
                                         FirstOrderFilter (FirstOrderFilter::Form::highPass, 90.0) },
                                       { FirstOrderFilter (FirstOrderFilter::Form::lowPass, 3000.0),
                                         FirstOrderFilter (FirstOrderFilter::Form::highPass, 90.0) } };
    Detune detunes[2][2];
    for (int copy = 0; copy < 2; ++copy)
    {
        lines[copy][0].prepare (48000.0, 10.0);
        lines[copy][1].prepare (48000.0, 10.0);
        lines[copy][0].setDelayMs (0.01);
        lines[copy][1].setDelayMs (2.51 / 48.0);
        for (int lane = 0; lane < 2; ++lane)
        {
            filters[copy][lane].prepare (48000.0);
            detunes[copy][lane].depthMs = lane == 0 ? 3.0 : 0.4;
            detunes[copy][lane].rateHz = lane == 0 ? 90.0 : 37.0;
            detunes[copy][lane].prepare (48000.0);
        }
    }

    juce::Random random (7);
    auto next = [&random] (int i) {
        const double scale[] = { 1.0, 1.0e-29, 1.0e-31, 1.0e-309 };
        return (random.nextDouble() - 0.5) * scale[i % 4];
    };
    const int steps = 5000;
    std::vector<double> scalar, paired;
    for (int i = 0; i < steps; ++i)
    {
        const double a = next (i), b = next (i + 1 + i / 7);
        const double read[2] = { lines[0][0].read (a), lines[0][1].read (b) };
        lines[0][0].write (a);
        lines[0][1].write (b);
        double swept[2] = { filters[0][0].process (read[0]), filters[0][1].process (read[1]) };
        detunes[0][0].process (swept[0]);
        detunes[0][1].process (swept[1]);
        scalar.insert (scalar.end(), { read[0], read[1], swept[0], swept[1] });
    }
    {
        FloatDelayLanes lineLanes (lines[1][0], lines[1][1]);
        FirstOrderLanes filterLanes (filters[1][0], filters[1][1]);
        DetuneLanes detuneLanes (detunes[1][0], detunes[1][1]);
        random.setSeed (7);
        for (int i = 0; i < steps; ++i)
        {
            const double a = next (i), b = next (i + 1 + i / 7);
            const __m128d x = _mm_set_pd (b, a);
            const __m128d read = lineLanes.read (x);
            lineLanes.write (x);
            const __m128d swept = detuneLanes.process (filterLanes.process (read));
            paired.insert (paired.end(), { lowLane (read), highLane (read), lowLane (swept), highLane (swept) });
        }
    }
    ASSERT_EQ (paired.size(), scalar.size());
    for (size_t i = 0; i < scalar.size(); ++i)
        ASSERT_EQ (std::memcmp (&paired[i], &scalar[i], sizeof (double)), 0) << i << ": " << paired[i] << " vs " << scalar[i];
    for (int lane = 0; lane < 2; ++lane)
    {
        EXPECT_EQ (lines[1][lane].buffer, lines[0][lane].buffer);
        EXPECT_EQ (filters[1][lane].y1, filters[0][lane].y1) << "the lanes hand their state back";
        EXPECT_EQ (detunes[1][lane].buffer, detunes[0][lane].buffer);
    }
}
} // namespace
