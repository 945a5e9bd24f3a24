#pragma once

#include "DSP/dsp_core/FirstOrderFilter.h"
#include "DSP/dsp_core/ReverbMath.h"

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

} // namespace VazirEru::ReverbAlgo
