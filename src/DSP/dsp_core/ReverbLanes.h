#pragma once

#include "DSP/dsp_core/FirstOrderFilter.h"
#include "DSP/dsp_core/FloatDelay.h"
#include "DSP/dsp_core/ReverbDetune.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <emmintrin.h>

namespace VazirEru::ReverbAlgo
{
// Two reverb units of one kind side by side, one per lane of an SSE2 register (the first unit in
// the low lane). Each lane does the scalar unit's operations in the same order, so the pair gives
// bit for bit what the two scalar units give. A lane object takes its units' state when it is made
// and hands it back when it ends; in between, only it may run them.

// flushTail on each lane: 0 where |x| lies below the tail floor (a NaN compares false and stays).
inline __m128d flushTail (__m128d x) noexcept
{
    const __m128d magnitude = _mm_andnot_pd (_mm_set1_pd (-0.0), x);
    return _mm_andnot_pd (_mm_cmplt_pd (magnitude, _mm_set1_pd (static_cast<double> (tailFloor))), x);
}

// flushSubnormal on each lane.
inline __m128d flushSubnormal (__m128d x) noexcept
{
    const __m128d magnitude = _mm_andnot_pd (_mm_set1_pd (-0.0), x);
    return _mm_andnot_pd (_mm_cmplt_pd (magnitude, _mm_set1_pd (2.22507e-308)), x);
}

inline double lowLane (__m128d v) noexcept
{
    return _mm_cvtsd_f64 (v);
}

inline double highLane (__m128d v) noexcept
{
    return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
}

// Two first-order filters, each with its own coefficients and state.
class FirstOrderLanes
{
public:
    FirstOrderLanes (FirstOrderFilter& first, FirstOrderFilter& second) noexcept
        : b0 (_mm_set_pd (second.b0, first.b0)), b1 (_mm_set_pd (second.b1, first.b1)),
          a1 (_mm_set_pd (second.a1, first.a1)), x1 (_mm_set_pd (second.x1, first.x1)),
          y1 (_mm_set_pd (second.y1, first.y1)), low (first), high (second)
    {
    }

    FirstOrderLanes (const FirstOrderLanes&) = delete;
    FirstOrderLanes& operator= (const FirstOrderLanes&) = delete;

    ~FirstOrderLanes()
    {
        low.x1 = lowLane (x1);
        high.x1 = highLane (x1);
        low.y1 = lowLane (y1);
        high.y1 = highLane (y1);
    }

    // b0 x + b1 x1 - a1 y1, left to right, then the subnormal flush.
    __m128d process (__m128d x) noexcept
    {
        const __m128d y = flushSubnormal (_mm_sub_pd (_mm_add_pd (_mm_mul_pd (b0, x), _mm_mul_pd (b1, x1)),
                                                      _mm_mul_pd (a1, y1)));
        x1 = x;
        y1 = y;
        return y;
    }

private:
    const __m128d b0, b1, a1;
    __m128d x1, y1;
    FirstOrderFilter& low;
    FirstOrderFilter& high;
};

// Two delay lines, each read and written as FloatDelay::read and FloatDelay::write do. The lines'
// positions stay in the lines; their delays may be set anew between samples, followed by
// `delaysMoved`.
class FloatDelayLanes
{
public:
    FloatDelayLanes (FloatDelay& first, FloatDelay& second) noexcept : low (first), high (second)
    {
        delaysMoved();
    }

    FloatDelayLanes (const FloatDelayLanes&) = delete;
    FloatDelayLanes& operator= (const FloatDelayLanes&) = delete;

    void delaysMoved() noexcept
    {
        fraction = _mm_set_pd (high.fraction, low.fraction);
        rest = _mm_sub_pd (_mm_set1_pd (1.0), fraction);
    }

    __m128d read (__m128d input) const noexcept
    {
        const __m128d older = _mm_set_pd (olderOf (high), olderOf (low));
        const __m128d newer = _mm_set_pd (newerOf (high, highLane (input)), newerOf (low, lowLane (input)));
        return _mm_add_pd (_mm_mul_pd (older, fraction), _mm_mul_pd (rest, newer));
    }

    void write (__m128d x) noexcept
    {
        const __m128 stored = _mm_cvtpd_ps (flushTail (x));
        store (low, _mm_cvtss_f32 (stored));
        store (high, _mm_cvtss_f32 (_mm_shuffle_ps (stored, stored, 1)));
    }

private:
    static double olderOf (const FloatDelay& d) noexcept
    {
        return static_cast<double> (d.buffer[static_cast<size_t> (d.readPos == 0 ? d.length - 1 : d.readPos - 1)]);
    }

    static double newerOf (const FloatDelay& d, double input) noexcept
    {
        return d.readPos == d.writePos ? input : static_cast<double> (d.buffer[static_cast<size_t> (d.readPos)]);
    }

    static void store (FloatDelay& d, float x) noexcept
    {
        d.buffer[static_cast<size_t> (d.writePos)] = x;
        d.writePos = d.writePos + 1 < d.length ? d.writePos + 1 : 0;
        d.readPos = d.readPos + 1 < d.length ? d.readPos + 1 : 0;
    }

    FloatDelay& low;
    FloatDelay& high;
    __m128d fraction, rest;
};

// Two swept delays, each as Detune::process.
class DetuneLanes
{
public:
    DetuneLanes (Detune& first, Detune& second) noexcept : low (first), high (second) {}

    DetuneLanes (const DetuneLanes&) = delete;
    DetuneLanes& operator= (const DetuneLanes&) = delete;

    __m128d process (__m128d x) noexcept
    {
        const __m128 input = _mm_cvtpd_ps (flushTail (x));
        const Detune::Tap a = low.tap (_mm_cvtss_f32 (input));
        const Detune::Tap b = high.tap (_mm_cvtss_f32 (_mm_shuffle_ps (input, input, 1)));
        const __m128 fraction = _mm_setr_ps (a.fraction, b.fraction, 0.0f, 0.0f);
        const __m128 older = _mm_setr_ps (a.older, b.older, 0.0f, 0.0f);
        const __m128 newer = _mm_setr_ps (a.newer, b.newer, 0.0f, 0.0f);
        const __m128 y = _mm_add_ps (_mm_mul_ps (fraction, older), _mm_mul_ps (_mm_sub_ps (_mm_set1_ps (1.0f), fraction), newer));
        return _mm_cvtps_pd (y);
    }

private:
    Detune& low;
    Detune& high;
};
} // namespace VazirEru::ReverbAlgo
