#pragma once

#include <emmintrin.h>

// The two-lane logarithm and exponential of the C library's vector maths (libmvec, part of glibc;
// SSE2, with a faster variant picked at run time where the processor has one). They agree with
// the scalar functions to a few units in the last place.
extern "C" __m128d _ZGVbN2v_log (__m128d) noexcept;
extern "C" __m128d _ZGVbN2v_exp (__m128d) noexcept;

namespace VazirEru::Utility
{
// The natural logarithm of both lanes.
inline __m128d logPair (__m128d x) noexcept
{
    return _ZGVbN2v_log (x);
}

// e to the power of both lanes.
inline __m128d expPair (__m128d x) noexcept
{
    return _ZGVbN2v_exp (x);
}
} // namespace VazirEru::Utility
