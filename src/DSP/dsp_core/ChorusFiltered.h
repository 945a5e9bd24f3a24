#pragma once

#include "DSP/dsp_core/BiquadRBJ.h"
#include "DSP/dsp_core/Delay.h"
#include "DSP/dsp_core/StereoBiquadLanes.h"

#include <algorithm>
#include <cmath>

namespace VazirEru::Modulation
{
// sin(x) for x in [-3 pi / 2, 7 pi / 2] (an oscillator phase in [0, 2 pi) plus an offset of at
// most 3 pi / 2 either way), to within about 1e-15: folded onto [-pi / 2, pi / 2] and summed by
// its series to the 21st power. Unlike the library call it has no branches, so a block of
// oscillator values vectorises.
inline double sineOfPhase (double x) noexcept
{
    constexpr double pi = 3.141592653589793;
    constexpr double halfPi = 1.5707963267948966;
    constexpr double fullTurn = 6.283185307179586;
    x = x > pi ? x - fullTurn : x;
    x = x > halfPi ? pi - x : x;
    x = x < -halfPi ? -pi - x : x;
    const double x2 = x * x;
    double p = 1.0 / 51090942171709440000.0;
    p = p * x2 - 1.0 / 121645100408832000.0;
    p = p * x2 + 1.0 / 355687428096000.0;
    p = p * x2 - 1.0 / 1307674368000.0;
    p = p * x2 + 1.0 / 6227020800.0;
    p = p * x2 - 1.0 / 39916800.0;
    p = p * x2 + 1.0 / 362880.0;
    p = p * x2 - 1.0 / 5040.0;
    p = p * x2 + 1.0 / 120.0;
    p = p * x2 - 1.0 / 6.0;
    p = p * x2 + 1.0;
    return p * x;
}

// One chorus voice for one channel: the input, band-limited by a high pass and a low pass, runs
// through a delay swept by a sine between MinDelayMs and MinDelayMs + depth * (MaxDelayMs -
// MinDelayMs), and is added to the unfiltered input.
//
// Set depth, wet, the oscillator (setLfoRate, lfoOffset) and the filters, then init(rate) and
// process() the channel's samples.
template <int MinDelayMs, int MaxDelayMs>
class ChorusFiltered
{
    static_assert (0 <= MinDelayMs && MinDelayMs < MaxDelayMs, "the sweep runs upwards from the shortest delay");

public:
    // The oscillator's full turn; written so because the sweep has always used this value.
    static constexpr double twoPi = 6.28318530718;
    static constexpr double sweepMs = MaxDelayMs - MinDelayMs;

    // Allocates and clears the line for the rate, clears and recomputes the filters; the
    // oscillator keeps its phase.
    void init (double sampleRate)
    {
        delayLine.init (sampleRate);
        lfoSampleRate = sampleRate;
        lfoIncrement = lfoRate / sampleRate * twoPi;
        highPass.initialize (sampleRate);
        lowPass.initialize (sampleRate);
    }

    void setLfoRate (double hz) noexcept
    {
        lfoRate = hz;
        lfoIncrement = lfoRate / lfoSampleRate * twoPi;
    }

    // One sample in place.
    void process (double& x) noexcept { process (&x, 1); }

    // Consecutive samples in place; the same as processing them one by one.
    void process (double* samples, int numSamples) noexcept
    {
        double delayMs[chunk];
        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = std::min (chunk, numSamples - start);
            sweep (delayMs, n);
            double* x = samples + start;
            for (int i = 0; i < n; ++i)
            {
                double y = lowPass.processSample (0, highPass.processSample (0, x[i]));
                delayLine.setDelayMs (delayMs[i]);
                delayLine.process (y);
                x[i] = y * wet + x[i];
            }
        }
    }

    // Two voices on their own channels, side by side in SSE2 lanes: each as process on its own.
    static void processPair (ChorusFiltered& left, ChorusFiltered& right, double* l, double* r, int numSamples) noexcept
    {
        double delayL[chunk], delayR[chunk];
        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = std::min (chunk, numSamples - start);
            left.sweep (delayL, n);
            right.sweep (delayR, n);
            using Lanes = FilterIIR::StereoBiquadLanesOf<true>;
            Lanes highPass (left.highPass.getCoefficients(), right.highPass.getCoefficients(), left.highPass.stateOf (0),
                            right.highPass.stateOf (0));
            Lanes lowPass (left.lowPass.getCoefficients(), right.lowPass.getCoefficients(), left.lowPass.stateOf (0),
                           right.lowPass.stateOf (0));
            const __m128d wet = _mm_set_pd (right.wet, left.wet);
            double* xl = l + start;
            double* xr = r + start;
            for (int i = 0; i < n; ++i)
            {
                const __m128d x = _mm_set_pd (xr[i], xl[i]);
                alignas (16) double y[2];
                _mm_store_pd (y, lowPass.step (highPass.step (x)));
                Delay::Delay<2 * MaxDelayMs>::processPair (left.delayLine, right.delayLine, delayL[i], delayR[i], y[0], y[1]);
                alignas (16) double out[2];
                _mm_store_pd (out, _mm_add_pd (_mm_mul_pd (_mm_load_pd (y), wet), x));
                xl[i] = out[0];
                xr[i] = out[1];
            }
        }
    }

    double depth = 0.0;
    double wet = 1.0;
    // Twice the longest delay the sweep reaches.
    Delay::Delay<2 * MaxDelayMs> delayLine;
    double lfoSampleRate = 44100.0;
    double lfoRate = 1.0;
    double lfoPhase = 0.0;
    double lfoIncrement = 1.0 / 44100.0 * twoPi;
    // At most 3 pi / 2 either way.
    double lfoOffset = 0.0;
    // lfoPhase + lfoOffset of the last sample processed.
    double lfoAngle = 0.0;
    // One-channel filters: only channel 0 of each is used. They flush denormal outputs to 0.
    FilterIIR::BiquadRBJ highPass { FilterIIR::highPass, 20.0, 0.5, 0.0, 44100.0 };
    FilterIIR::BiquadRBJ lowPass { FilterIIR::lowPass, 20000.0, 0.5, 0.0, 44100.0 };

private:
    static constexpr int chunk = 32;

    // The delays of the next n samples: the oscillator first, in a loop of its own that
    // vectorises, then the sweep.
    void sweep (double* delayMs, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            delayMs[i] = lfoPhase + lfoOffset;
            lfoPhase += lfoIncrement;
            if (lfoPhase >= twoPi)
                lfoPhase -= twoPi;
        }
        lfoAngle = delayMs[n - 1];
        for (int i = 0; i < n; ++i)
            delayMs[i] = (sineOfPhase (delayMs[i]) + 1.0) / 2.0 * sweepMs * depth + MinDelayMs;
    }
};
} // namespace VazirEru::Modulation
