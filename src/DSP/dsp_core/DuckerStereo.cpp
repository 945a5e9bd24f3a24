#include "DSP/dsp_core/DuckerStereo.h"

#include <algorithm>
#include <cmath>

namespace VazirEru::Compression
{
DuckerStereo::DuckerStereo()
{
    gainFollower.k = Smoothing::lossTimeConstant;
    // Ready for 44.1 kHz until the holder passes its rate; the ratio glides up from 1, so the
    // ducker starts without a jump.
    init (44100.0);
}

void DuckerStereo::processDetectionSignal (double&, double&) {}
void DuckerStereo::applyLookahead (double&, double&) {}
void DuckerStereo::limitGainRange (double&) {}

void DuckerStereo::init (double rate)
{
    gainFollower.init (rate);
    ratioSmoother.init (rate);
    thresholdSmoother.init (rate);
    amountSmoother.init (rate);
}

void DuckerStereo::process (double& left, double& right, double detection) noexcept
{
    double detectionLeft = detection, detectionRight = detection;
    processDetectionSignal (detectionLeft, detectionRight);
    const double level = (std::abs (detectionLeft) + std::abs (detectionRight)) * 0.5;

    const double threshold = thresholdSmoother.step (thresholdDb);
    const double r = ratioSmoother.step (ratio);
    if (threshold != thresholdOfGain)
    {
        thresholdOfGain = threshold;
        thresholdGain = std::pow (10.0, threshold / 20.0);
    }

    // At or below the threshold a ratio of 1 or more asks for no reduction: the level's
    // logarithm is needed only above it (or where even the floor lies above the threshold).
    double gain = 0.0;
    if (level > thresholdGain || r < 1.0 || threshold < floorDb)
        gain = std::min (0.0, (threshold - Utility::levelDb (level, floorGain, floorDb)) * (1.0 - 1.0 / r));
    limitGainRange (gain);

    double attenuation = -gain;
    gainFollower.process (attenuation);
    gainDb = -attenuation;
    // The gain holds still while nothing is ducked and while a peak is held: the exponential is
    // worked out only when it moves. 10^(dB / 20) = e^(dB * ln(10) / 20).
    if (gainDb != gainDbOfLinear)
    {
        constexpr double ln10Over20 = 0.11512925464970229;
        gainDbOfLinear = gainDb;
        gainLinear = std::exp (gainDb * ln10Over20);
    }
    const double g = gainLinear;

    applyLookahead (left, right);
    const double k = amountSmoother.step (amount);
    left = left * (1.0 - k) + left * g * k;
    right = right * (1.0 - k) + right * g * k;
}
} // namespace VazirEru::Compression
