#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/StereoPairs.h"
#include "DSP/dsp_core/FilterMath.h"
#include "DSP/dsp_core/Smoothing.h"
#include "DSP/dsp_core/Utility.h"

#include <algorithm>
#include <cmath>

namespace VazirEru::Compression
{
// The rack's safety limiter: a stereo-linked peak limiter with a 0 dBFS ceiling, instant attack,
// no look-ahead and a release of ReleaseMs. `limitEnabled` fades limiting in or out through
// `blend` (500 ms). `blend` starts at 0, so limiting fades in over the first half second after
// construction; it keeps its value across initialize.
//
// A sample that is not finite cannot be limited: it leaves as silence, and the envelope never
// sees it (an infinite envelope would turn into NaN at the next release step, for good).
template <int ReleaseMs>
class SafetyLimiterStereoMixable : public MixableEffectBase
{
public:
    SafetyLimiterStereoMixable() = default;

    // Per sample pair; a one-channel block is limited as its own pair.
    void processBuffer (double** channels, int numChannels, int numSamples) override
    {
        // Limiting fully faded in, no reduction under way and both samples below the ceiling:
        // the pair passes exactly as the full step would leave it (gain 1, blend 1).
        const bool blendSettled = limitEnabled && blend.current == 1.0 && blend.previous == 1.0;

        forEachStereoPair (channels, numChannels, numSamples, [this, blendSettled] (double& l, double& r) {
            double magnitudeL = std::abs (l), magnitudeR = std::abs (r);
            if (blendSettled && overDb == 0.0 && magnitudeL < 1.0 && magnitudeR < 1.0)
                return;

            // Only here, off the fast path, can a sample be infinite or NaN.
            if (! (std::isfinite (l) && std::isfinite (r)))
            {
                l = std::isfinite (l) ? l : 0.0;
                r = std::isfinite (r) ? r : 0.0;
                magnitudeL = std::abs (l);
                magnitudeR = std::abs (r);
            }

            // Nothing at or below 0 dBFS is over: no logarithm needed for it.
            const double peak = std::max (magnitudeL, magnitudeR);
            const double over = peak > 1.0 ? std::max (20.0 * std::log10 (peak), 0.0) : 0.0;

            if (over > overDb)
                overDb += (over - overDb) * attackCoef;
            else if (over < overDb)
                overDb += (over - overDb) * releaseCoef;
            // A long release would otherwise leave the envelope stuck on a denormal.
            overDb = FilterIIR::flushDenormal (overDb);

            // 10^(-overDb / 20), as an exponential; exactly 1 with no reduction.
            const double g = overDb == 0.0 ? 1.0 : std::exp (overDb * minusLn10Over20);
            const double m = blend.step (limitEnabled ? 1.0 : 0.0);

            l = l * (1.0 - m) + l * g * m;
            r = r * (1.0 - m) + r * g * m;
        });
    }

    static constexpr double minusLn10Over20 = -0.11512925464970229;

    bool limitEnabled = true;
    double floorDb = Utility::LEVEL_FLOOR_DB;
    double floorGain = Utility::AMP_96_DB;
    double sampleRate = 44100.0;
    double attackMs = 0.0;
    double releaseMs = ReleaseMs;
    double attackCoef = 1.0;
    double releaseCoef = Smoothing::timeLawCoefficient (ReleaseMs, 44100.0);
    double overDb = 0.0;  // gain-reduction envelope in dB
    double k = Smoothing::defaultTimeConstant;
    Smoothing::SmootherGeneric<double> blend { 500.0, 0.0 };

protected:
    // Takes the rate for the attack and release coefficients (1 for a time of 0) and for `blend`,
    // and starts again with no reduction.
    void initialize (double rate, int, int) override
    {
        sampleRate = rate;
        overDb = 0.0;
        attackCoef = Smoothing::timeLawCoefficient (attackMs, rate, k);
        releaseCoef = Smoothing::timeLawCoefficient (releaseMs, rate, k);
        blend.init (rate);
    }
};
} // namespace VazirEru::Compression
