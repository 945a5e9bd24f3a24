/*
 * Maps the module's intensity, noise and smoothing controls onto its MultiFormat units.
 */
#include "DSP/Format/FormatDspEffect.h"

void FormatDspEffect::updateIntensity()
{
    for (int b = 0; b < numBands; ++b)
        bandUnits[b].setIntensity ((bandIntensity[b] / 100.0) * ((mainIntensity / 100.0) * 100.0));
    fullBandUnit.setIntensity (mainIntensity);
}

void FormatDspEffect::setNoise (double percent) noexcept
{
    forEachModeUnit ([percent] (MultiFormat& unit) { unit.setNoise (percent); });
}

void FormatDspEffect::setSmoothing (double percent) noexcept
{
    forEachModeUnit ([percent] (MultiFormat& unit) { unit.setSmoothing (percent); });
}
