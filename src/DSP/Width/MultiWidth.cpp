/*
 * Owns the four width units and always runs them in the series Haas, Detune, Mid/Side, Mono.
 * setMode powers one of them, and setIntensity maps the single width percentage onto each unit's
 * own control.
 */
#include "DSP/Width/MultiWidth.h"

#include <cmath>

void MultiWidth::initialize (double sampleRate, int, int)
{
    // Every unit is prepared for two channels and unitBlockSize, whatever layout the module itself
    // gets.
    for (MixableEffectBase* unit : std::initializer_list<MixableEffectBase*> { &haas, &midSide, &chorus, &monoizer })
        unit->prepare (sampleRate, 2, unitBlockSize);
}

void MultiWidth::processBuffer (double** channels, int numChannels, int numSamples)
{
    haas.process (channels, numChannels, numSamples);
    chorus.process (channels, numChannels, numSamples);
    midSide.process (channels, numChannels, numSamples);
    monoizer.process (channels, numChannels, numSamples);
}

void MultiWidth::setMode (int newMode)
{
    mode = newMode;
    haas.setIsPowered (newMode == haasMode);
    midSide.setIsPowered (newMode == midSideMode);
    chorus.setIsPowered (newMode == detuneMode);
    monoizer.setIsPowered (newMode == monoMode);
}

void MultiWidth::setIntensity (double percent)
{
    const double w = percent / 100.0;

    // Squaring makes the Haas delay grow slowly at first: width 50 % gives amount 0.25, a target
    // of 10 + 20 × 0.25 = 15 ms.
    haas.amount = w * w;
    haas.setMix (w * w > 0.0 ? 100.0 : 0.0);
    // Width 100 % gives 10^(6/20) ≈ 1.995, and width 0 % gives 1, which leaves the image
    // unchanged.
    midSide.sideGain = std::pow (10.0, MidSide::maxSideDb * w / 20.0);
    chorus.setMix (percent);
    monoizer.setMix (percent);
}
