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
    const double levelDb = Utility::levelDb (level, floorGain, floorDb);

    const double threshold = thresholdSmoother.step (thresholdDb);
    const double r = ratioSmoother.step (ratio);
    double gain = std::min (0.0, (threshold - levelDb) * (1.0 - 1.0 / r));
    limitGainRange (gain);

    double attenuation = -gain;
    gainFollower.process (attenuation);
    gainDb = -attenuation;
    // Most of the time nothing is ducked: skip the power.
    const double g = gainDb == 0.0 ? 1.0 : std::pow (10.0, gainDb / 20.0);

    applyLookahead (left, right);
    const double k = amountSmoother.step (amount);
    left = left * (1.0 - k) + left * g * k;
    right = right * (1.0 - k) + right * g * k;
}
} // namespace VazirEru::Compression
