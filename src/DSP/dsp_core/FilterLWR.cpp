/*
 * Computes biquad coefficients for the Linkwitz-Riley sections of one channel: low and high passes
 * from per-section divisors of sin(w0), all-passes as first-order stages from a tangent-based
 * coefficient. The coefficients come out already divided by a0, and each call overwrites only the
 * sections in use.
 */
#include "DSP/dsp_core/FilterLWR.h"

namespace VazirEru::FilterIIR
{
namespace
{
constexpr double pi = 3.14159265359;

// 1 / cos((2j - 1) pi / 2^(order + 2)) for each section, written out as the filters use them.
constexpr double sectionDivisors[4][8] = {
    { 1.0 },
    { 1.4142135623730951, 1.4142135623730951 },
    { 1.0823922002924056, 1.0823922002924056, 2.613125929753243, 2.613125929753243 },
    { 1.019591158208321, 1.019591158208321, 1.2026897738701217, 1.2026897738701217,
      1.7999524462730052, 1.7999524462730052, 5.125830895485346, 5.125830895485346 },
};
} // namespace

double firstOrderAllPassCoefficient (double freq, double sampleRate) noexcept
{
    const double t = std::tan (pi * clampBelowNyquist (freq, sampleRate) / sampleRate);
    return (t - 1.0) / (t + 1.0);
}

void computeLinkwitzRiley (LinkwitzRileySection* sections, int type, int order, double freq,
                           double sampleRate) noexcept
{
    // Order must lie in 0..3, since it both indexes sectionDivisors and sets how many sections are
    // written.
    const int used = 1 << order;

    if (type == lrAllPass)
    {
        const double a = firstOrderAllPassCoefficient (freq, sampleRate);
        for (int i = 0; i < used; ++i)
        {
            auto& k = sections[i].k;
            // Every section becomes (a + z^-1) / (1 + a z^-1); t = 1 gives a = 0, a pure
            // one-sample delay.
            k.b0 = a;
            k.b1 = 1.0;
            k.b2 = 0.0;
            k.a1 = a;
            k.a2 = 0.0;
        }
        return;
    }

    const double w0 = twoPi * clampBelowNyquist (freq, sampleRate) / sampleRate;
    const double s = std::sin (w0);
    const double c = std::cos (w0);

    for (int i = 0; i < used; ++i)
    {
        const double alpha = s / sectionDivisors[order][i];
        const double beta = 0.5 * (1.0 - alpha) / (1.0 + alpha);
        const double gamma = (0.5 + beta) * c;

        auto& k = sections[i].k;
        // At w0 = pi / 2 with divisor 1, alpha = 1 and beta = gamma = 0, so the low pass gets b1 =
        // 0.5, b0 = b2 = 0.25 and a1 = a2 = 0.
        k.b1 = type == lrLowPass ? 0.5 + beta - gamma : -(0.5 + beta + gamma);
        k.b0 = std::abs (k.b1) / 2.0;
        k.b2 = k.b0;
        k.a1 = -2.0 * gamma;
        k.a2 = 2.0 * beta;
    }
}
} // namespace VazirEru::FilterIIR
