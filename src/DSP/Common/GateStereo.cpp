#include "DSP/Common/GateStereo.h"

GateStereo::GateStereo()
{
    // Ballistics ready for 44.1 kHz until the holder passes its rate.
    init (44100.0);
}

void GateStereo::init (double rate) noexcept
{
    follower.init (rate);
    thresholdSmoother.init (rate);
    amountSmoother.init (rate);
}

void GateStereo::processDetectionSignal (double&, double&) {}
void GateStereo::applyLookahead (double&, double&) {}
