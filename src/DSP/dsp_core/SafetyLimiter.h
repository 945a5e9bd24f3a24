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
        forEachStereoPair (channels, numChannels, numSamples, [this] (double& l, double& r) {
            if (! std::isfinite (l))
                l = 0.0;
            if (! std::isfinite (r))
                r = 0.0;

            const double peak = std::max (std::abs (l), std::abs (r));
            const double level = peak < floorGain ? floorDb : 20.0 * std::log10 (peak);
            const double over = std::max (level, 0.0);

            if (over > overDb)
                overDb += (over - overDb) * attackCoef;
            else if (over < overDb)
                overDb += (over - overDb) * releaseCoef;
            // A long release would otherwise leave the envelope stuck on a denormal.
            overDb = FilterIIR::flushDenormal (overDb);

            const double g = std::pow (10.0, -overDb / 20.0);
            const double m = blend.step (limitEnabled ? 1.0 : 0.0);

            l = l * (1.0 - m) + l * g * m;
            r = r * (1.0 - m) + r * g * m;
        });
    }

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
