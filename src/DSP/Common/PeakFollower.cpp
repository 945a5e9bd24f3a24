#include "DSP/Common/PeakFollower.h"

void PeakFollower::init (double rate) noexcept
{
    sampleRate = rate;
    attackCoef = VazirEru::Smoothing::timeLawCoefficient (attackMs, rate, k);
    releaseCoef = VazirEru::Smoothing::timeLawCoefficient (releaseMs, rate, k);
}
