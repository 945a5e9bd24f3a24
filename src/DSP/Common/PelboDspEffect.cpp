/*
 * Gives the module base its defaults: metering on, setters a module overrides, and the spectrum
 * feed that reduces each processed block to one channel.
 */
#include "DSP/Common/PelboDspEffect.h"

PelboDspEffect::PelboDspEffect()
{
    // Every module feeds the level meters of its panel.
    meteringOn = true;
}

PelboDspEffect::~PelboDspEffect() = default;

void PelboDspEffect::process (double&, double&) {}
void PelboDspEffect::setMainIntensity (double) {}
void PelboDspEffect::setBandIntensity (double, int) {}
void PelboDspEffect::setMode (int) {}
void PelboDspEffect::setLoFreq (double) {}
void PelboDspEffect::setHiFreq (double) {}
void PelboDspEffect::setMakeup (double, int) {}
void PelboDspEffect::setTone (double) {}
void PelboDspEffect::setIsMulti (bool on) { isMulti = on; }
void PelboDspEffect::setOutputGain (double) {}

void PelboDspEffect::pushToSpectrumQueue (const double* const* channels, int numChannels,
                                          int numSamples) noexcept
{
    // A block with no channels or no samples pushes nothing, so channels[0] is read only when it
    // exists.
    if (numChannels < 1 || numSamples < 1)
        return;
    fftFifo.pushMean (channels[0], channels[numChannels > 1 ? 1 : 0], numSamples);
}
