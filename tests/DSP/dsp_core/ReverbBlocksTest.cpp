#include "DSP/dsp_core/DelayMultiChan.h"
#include "DSP/dsp_core/FastSine.h"
#include "DSP/dsp_core/FirstOrderFilter.h"
#include "DSP/dsp_core/ReverbDetune.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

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
} // namespace
