#pragma once

#include "DSP/dsp_core/DelayMultiChan.h"
#include "DSP/dsp_core/FirstOrderFilter.h"
#include "DSP/dsp_core/ReverbMath.h"

#include <cstddef>

#include <emmintrin.h>

namespace VazirEru::ReverbAlgo
{
// Two reverb filters side by side, one per lane of an SSE2 register (the first in the low lane),
// and the reverbs' flushes on both lanes. Each lane does the scalar unit's operations in the same
// order, so the pair gives bit for bit what the two scalar units give. A lane object takes its
// units' state when it is made and hands it back when it ends; in between, only it may run them.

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

// flushTail on each lane of four floats.
inline __m128 flushTail (__m128 x) noexcept
{
    const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
    return _mm_andnot_ps (_mm_cmplt_ps (magnitude, _mm_set1_ps (tailFloor)), x);
}

// Utility::limitForFloatStage on each lane.
inline __m128d limitForFloatStage (__m128d x) noexcept
{
    const __m128d limit = _mm_set1_pd (Utility::FLOAT_STAGE_LIMIT);
    return _mm_min_pd (_mm_max_pd (x, _mm_sub_pd (_mm_setzero_pd(), limit)), limit);
}

// fastSine on four lanes: negated where p < 0 (not at -0, as the scalar test).
inline __m128 fastSines (__m128 p) noexcept
{
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 x = _mm_andnot_ps (signBit, p);
    const __m128 v = _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (_mm_set1_ps (1.312236f), x),
                                             _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.417698f), x), x)),
                                 _mm_set1_ps (0.96525097f));
    return _mm_xor_ps (v, _mm_and_ps (_mm_cmplt_ps (p, _mm_setzero_ps()), signBit));
}

// tailToFloat on two doubles: two floats in the low lanes.
inline __m128 tailToFloat (__m128d x) noexcept
{
    return _mm_cvtpd_ps (flushTail (limitForFloatStage (x)));
}

inline double lowLane (__m128d v) noexcept
{
    return _mm_cvtsd_f64 (v);
}

inline double highLane (__m128d v) noexcept
{
    return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
}

// FirstOrderCoefficients::step on each lane: b0 x + b1 x1 - a1 y1, left to right, then the
// subnormal flush.
inline __m128d firstOrderStep (__m128d b0, __m128d b1, __m128d a1, __m128d x, __m128d x1, __m128d y1) noexcept
{
    return flushSubnormal (_mm_sub_pd (_mm_add_pd (_mm_mul_pd (b0, x), _mm_mul_pd (b1, x1)), _mm_mul_pd (a1, y1)));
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

    __m128d process (__m128d x) noexcept
    {
        const __m128d y = firstOrderStep (b0, b1, a1, x, x1, y1);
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

// Two banks of N first-order filters side by side: filter k of the first bank in the low lane of
// pair k, filter k of the second in the high lane. Each bank's coefficients serve all its filters.
template <size_t N>
class FirstOrderBankLanes
{
public:
    FirstOrderBankLanes (FirstOrderFilterBank<N>& first, FirstOrderFilterBank<N>& second) noexcept
        : b0 (_mm_set_pd (second.b0, first.b0)), b1 (_mm_set_pd (second.b1, first.b1)),
          a1 (_mm_set_pd (second.a1, first.a1)), low (first), high (second)
    {
        for (size_t k = 0; k < N; ++k)
        {
            x1[k] = _mm_set_pd (second.x1[k], first.x1[k]);
            y1[k] = _mm_set_pd (second.y1[k], first.y1[k]);
        }
    }

    FirstOrderBankLanes (const FirstOrderBankLanes&) = delete;
    FirstOrderBankLanes& operator= (const FirstOrderBankLanes&) = delete;

    ~FirstOrderBankLanes()
    {
        for (size_t k = 0; k < N; ++k)
        {
            low.x1[k] = lowLane (x1[k]);
            high.x1[k] = highLane (x1[k]);
            low.y1[k] = lowLane (y1[k]);
            high.y1[k] = highLane (y1[k]);
        }
    }

    // Pair k's step, as FirstOrderLanes::process.
    __m128d process (size_t k, __m128d x) noexcept
    {
        const __m128d y = firstOrderStep (b0, b1, a1, x, x1[k], y1[k]);
        x1[k] = x;
        y1[k] = y;
        return y;
    }

private:
    const __m128d b0, b1, a1;
    __m128d x1[N], y1[N];
    FirstOrderFilterBank<N>& low;
    FirstOrderFilterBank<N>& high;
};

// Both channels of a two-channel swept line whose channels share one delay, in the two low lanes:
// a frame's channels lie side by side in its buffer. The delay comes with each read, in whole
// frames and a fraction of one, as setAllDelaysMs places it.
template <int maxMs>
class DelayPairLanes
{
public:
    explicit DelayPairLanes (DelayMultiChan<maxMs, 2>& line) noexcept : delay (line) {}

    // DelayMultiChan::read of both channels, their inputs in the same lanes.
    __m128 read (__m128 input, int whole, float fraction) const noexcept
    {
        int r = delay.writeFrame - 2 * whole;
        r += r < 0 ? delay.length : 0;
        int p = r - 2;
        p += p < 0 ? delay.length : 0;
        const __m128 newer = whole == 0 ? input : frameAt (r);
        const __m128 f = _mm_set1_ps (fraction);
        return _mm_add_ps (_mm_mul_ps (frameAt (p), f), _mm_mul_ps (newer, _mm_sub_ps (_mm_set1_ps (1.0f), f)));
    }

    // DelayMultiChan::write of both channels, then advance.
    void writeAndAdvance (__m128 x) noexcept
    {
        _mm_storel_pi (reinterpret_cast<__m64*> (delay.buffer.data() + delay.writeFrame), flushTail (x));
        delay.advance();
    }

private:
    __m128 frameAt (int i) const noexcept
    {
        return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (delay.buffer.data() + i));
    }

    DelayMultiChan<maxMs, 2>& delay;
};

} // namespace VazirEru::ReverbAlgo
