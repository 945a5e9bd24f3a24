/*
 * Computes reverb loop feedback gains two at a time, each exp (loopMs * scale * factor), through
 * the two-lane exponential.
 */
#include "DSP/dsp_core/ReverbMath.h"

#include "DSP/dsp_core/VectorMath.h"

namespace VazirEru::ReverbAlgo
{
void decayGainsFor (const double* loopMs, double scale, double factor, double* gains, int n) noexcept
{
    // A zero decay time makes every gain 0, and a zero delay times minus infinity would otherwise
    // give NaN.
    if (factor == -HUGE_VAL)
    {
        for (int i = 0; i < n; ++i)
            gains[i] = 0.0;
        return;
    }

    const __m128d s = _mm_set1_pd (scale), f = _mm_set1_pd (factor);
    for (int i = 0; i + 1 < n; i += 2)
        _mm_storeu_pd (gains + i, VazirEru::Utility::expPair (_mm_mul_pd (_mm_mul_pd (_mm_loadu_pd (loopMs + i), s), f)));
}
} // namespace VazirEru::ReverbAlgo
