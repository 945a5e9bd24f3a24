#pragma once

#include "DSP/dsp_core/BiquadRBJ.h"

#include <emmintrin.h>

namespace VazirEru::FilterIIR
{
// One biquad section of a stereo pair as two lanes of one SSE2 register each (left in the low
// lane): the direct form I step of BiquadState, operation for operation in the same order, so
// both lanes give exactly the results of two scalar steps (with FlushDenormals, the flush of the
// VazirEru filters as well). Load the two channels' memories, step through a block, store them back.
template <bool FlushDenormals = false>
struct StereoBiquadLanesOf
{
    StereoBiquadLanesOf (const BiquadCoefficients& k, BiquadState& left, BiquadState& right) noexcept
        : b0 (_mm_set1_pd (k.b0)), b1 (_mm_set1_pd (k.b1)), b2 (_mm_set1_pd (k.b2)),
          a1 (_mm_set1_pd (k.a1)), a2 (_mm_set1_pd (k.a2)),
          x1 (_mm_set_pd (right.x1, left.x1)), x2 (_mm_set_pd (right.x2, left.x2)),
          y1 (_mm_set_pd (right.y1, left.y1)), y2 (_mm_set_pd (right.y2, left.y2)),
          stateL (left), stateR (right)
    {
    }

    // Two filters with coefficients of their own, one per lane.
    StereoBiquadLanesOf (const BiquadCoefficients& kLeft, const BiquadCoefficients& kRight, BiquadState& left,
                         BiquadState& right) noexcept
        : b0 (_mm_set_pd (kRight.b0, kLeft.b0)), b1 (_mm_set_pd (kRight.b1, kLeft.b1)), b2 (_mm_set_pd (kRight.b2, kLeft.b2)),
          a1 (_mm_set_pd (kRight.a1, kLeft.a1)), a2 (_mm_set_pd (kRight.a2, kLeft.a2)),
          x1 (_mm_set_pd (right.x1, left.x1)), x2 (_mm_set_pd (right.x2, left.x2)),
          y1 (_mm_set_pd (right.y1, left.y1)), y2 (_mm_set_pd (right.y2, left.y2)),
          stateL (left), stateR (right)
    {
    }

    StereoBiquadLanesOf (const StereoBiquadLanesOf&) = delete;
    StereoBiquadLanesOf& operator= (const StereoBiquadLanesOf&) = delete;

    ~StereoBiquadLanesOf()
    {
        store (stateL, 0);
        store (stateR, 1);
    }

    __m128d step (__m128d x) noexcept
    {
        // b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, left to right.
        __m128d y = _mm_sub_pd (_mm_sub_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (b0, x), _mm_mul_pd (b1, x1)),
                                                        _mm_mul_pd (b2, x2)),
                                            _mm_mul_pd (a1, y1)),
                                _mm_mul_pd (a2, y2));
        if constexpr (FlushDenormals)
        {
            // flushDenormal: 0 where -threshold < y < threshold (a NaN compares false and stays).
            const __m128d inside = _mm_and_pd (_mm_cmplt_pd (y, _mm_set1_pd (denormalThreshold)),
                                               _mm_cmpgt_pd (y, _mm_set1_pd (-denormalThreshold)));
            y = _mm_andnot_pd (inside, y);
        }
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    void store (BiquadState& s, int lane) const noexcept
    {
        s.x1 = laneOf (x1, lane);
        s.x2 = laneOf (x2, lane);
        s.y1 = laneOf (y1, lane);
        s.y2 = laneOf (y2, lane);
    }

    static double laneOf (__m128d v, int lane) noexcept
    {
        alignas (16) double d[2];
        _mm_store_pd (d, v);
        return d[lane];
    }

    const __m128d b0, b1, b2, a1, a2;
    __m128d x1, x2, y1, y2;
    BiquadState& stateL;
    BiquadState& stateR;
};

using StereoBiquadLanes = StereoBiquadLanesOf<false>;

// Negation as the scalar unary minus does it: the sign bit flipped.
inline __m128d negated (__m128d v) noexcept
{
    return _mm_xor_pd (v, _mm_set1_pd (-0.0));
}
} // namespace VazirEru::FilterIIR
