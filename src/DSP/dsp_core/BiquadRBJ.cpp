/*
 * Computes cookbook biquad coefficients in two stages. computeBiquadShape turns frequency, quality
 * and rate into sine, cosine and the bandwidth term. The coefficient functions then add the gain
 * as amplitude A and divide by a0. The split lets a filter keep its shape and redo only the gain
 * stage when the gain alone changes.
 */
#include "DSP/dsp_core/BiquadRBJ.h"

#include <cmath>

namespace VazirEru::FilterIIR
{
namespace
{
// ln(2)/2 rounded to single precision: the rounding sets the bandwidth, so it is part of the
// sound.
constexpr double halfLn2 = 0.3465735912322998;
} // namespace

BiquadShape computeBiquadShape (int type, double freq, double q, double sampleRate) noexcept
{
    // The frequency is clamped below Nyquist before it becomes an angle, so w0 stays below π.
    const double w0 = twoPi * clampBelowNyquist (freq, sampleRate) / sampleRate;
    const double s = std::sin (w0);

    // The shelves map q 0.2..12 onto a slope of 0.3..1.5.
    const bool isShelf = type == lowShelf || type == highShelf;
    // Example: q 0.5 on a shelf gives 0.3 / 11.8 × 1.2 + 0.3 ≈ 0.3305, and q 12 gives 1.5. Other
    // types use q itself.
    const double bandwidth = isShelf ? (q - 0.2) / 11.8 * 1.2 + 0.3 : q;
    return { s, std::cos (w0), s * std::sinh (halfLn2 / bandwidth) };
}

BiquadCoefficients computeBiquadCoefficients (int type, double freq, double q, double gainDb,
                                              double sampleRate) noexcept
{
    return computeBiquadCoefficients (type, computeBiquadShape (type, freq, q, sampleRate), gainDb);
}

BiquadCoefficients computeBiquadCoefficients (int type, const BiquadShape& shape, double gainDb) noexcept
{
    // A is the square root of the linear gain: -6 dB gives A = 10^(-0.15) ≈ 0.708.
    return computeBiquadCoefficientsForAmplitude (type, shape, std::pow (10.0, gainDb / 40.0));
}

BiquadCoefficients computeBiquadCoefficientsForAmplitude (int type, const BiquadShape& shape, double A) noexcept
{
    const double c = shape.c;
    const double alpha = shape.alpha;
    // Used only by the two shelves.
    const double twoSqrtAAlpha = 2.0 * std::sqrt (A) * alpha;

    // A type outside the switch keeps these values, which after division give b0 = 1 with all else
    // 0, so the input passes unchanged.
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    switch (type)
    {
        case peaking:
            // At A = 1 the numerator equals the denominator term for term, so b0 / a0 is exactly
            // 1: the flat case that isFlat checks.
            b0 = 1.0 + alpha * A;
            b1 = -2.0 * c;
            b2 = 1.0 - alpha * A;
            a0 = 1.0 + alpha / A;
            a1 = -2.0 * c;
            a2 = 1.0 - alpha / A;
            break;
        case lowShelf:
            b0 = A * ((A + 1.0) - (A - 1.0) * c + twoSqrtAAlpha);
            b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
            b2 = A * ((A + 1.0) - (A - 1.0) * c - twoSqrtAAlpha);
            a0 = (A + 1.0) + (A - 1.0) * c + twoSqrtAAlpha;
            a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
            a2 = (A + 1.0) + (A - 1.0) * c - twoSqrtAAlpha;
            break;
        case highShelf:
            b0 = A * ((A + 1.0) + (A - 1.0) * c + twoSqrtAAlpha);
            b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
            b2 = A * ((A + 1.0) + (A - 1.0) * c - twoSqrtAAlpha);
            a0 = (A + 1.0) - (A - 1.0) * c + twoSqrtAAlpha;
            a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
            a2 = (A + 1.0) - (A - 1.0) * c - twoSqrtAAlpha;
            break;
        case lowPass:
            b0 = (1.0 - c) / 2.0;
            b1 = 1.0 - c;
            b2 = (1.0 - c) / 2.0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * c;
            a2 = 1.0 - alpha;
            break;
        case highPass:
            b0 = (1.0 + c) / 2.0;
            b1 = -(1.0 + c);
            b2 = (1.0 + c) / 2.0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * c;
            a2 = 1.0 - alpha;
            break;
        default:
            break;
    }

    // Every coefficient but a0 is divided by a0, so the per-sample step needs no division. The
    // braces follow the field order a0, a1, a2, b0, b1, b2.
    return { a0, a1 / a0, a2 / a0, b0 / a0, b1 / a0, b2 / a0 };
}
} // namespace VazirEru::FilterIIR
