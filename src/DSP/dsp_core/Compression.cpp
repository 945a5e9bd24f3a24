/*
 * Defines the base compressor: empty hooks, and an init that sets its ballistics for a rate.
 */
#include "DSP/dsp_core/Compression.h"

namespace VazirEru::Compression
{
CompressorStereo::CompressorStereo()
{
    // Ballistics ready for 44.1 kHz until the holder passes its rate.
    init (sampleRate);
}

void CompressorStereo::processDetectionSignal (double&, double&) {}
void CompressorStereo::applyLookahead (double&, double&) {}
void CompressorStereo::limitGainRange (double&) {}

void CompressorStereo::init (double rate)
{
    sampleRate = rate;
    // The coefficients follow attackMs and releaseMs as they stand now, so changing either needs
    // another init.
    attackCoef = Smoothing::timeLawCoefficient (attackMs, rate, k);
    releaseCoef = Smoothing::timeLawCoefficient (releaseMs, rate, k);
    ratioSmoother.init (rate);
    thresholdSmoother.init (rate);
    kneeSmoother.init (rate);
}
} // namespace VazirEru::Compression
