#include "DSP/Common/ModuleShell.h"

#include "DSP/Common/GainInSlices.h"

#include <algorithm>
#include <cmath>

namespace
{
bool isBandIndex (int band) noexcept
{
    return band >= 0 && band < PelboDspEffect::numBands;
}
} // namespace

ModuleShellBase::ModuleShellBase()
{
    wetGain.setRampDurationSeconds (gainRampSeconds);
    dryGain.setRampDurationSeconds (gainRampSeconds);
}

void ModuleShellBase::setIsPowered (bool on)
{
    MixableEffectBase::setIsPowered (on);
    // The dry path's phase alignment fades with the module, so a module that is off passes its
    // input untouched.
    splitter.setIsPowered (on);
}

void ModuleShellBase::initialize (double sampleRate, int, int blockSize)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) unitBlockSize, 2 };
    wetGain.prepare (spec);
    dryGain.prepare (spec);

    // The splitter runs the module's whole block on the dry path and sizes its band buffers from
    // this, so it takes the module's block size; longer blocks are split in slices.
    splitter.prepare (sampleRate, 2, std::max (unitBlockSize, blockSize));
    for (int b = 0; b < numBands; ++b)
    {
        modeUnitAt (b).prepare (sampleRate, 2, unitBlockSize);
        makeups[b].prepare (sampleRate, 2, unitBlockSize);
    }
    modeUnitAt (fullBand).prepare (sampleRate, 2, unitBlockSize);
    tone.prepare (sampleRate, 2, unitBlockSize);
}

bool ModuleShellBase::bandsAreIdle() noexcept
{
    if (isMulti)
        return false;
    for (int b = 0; b < numBands; ++b)
        if (! modeUnitAt (b).isSettledOff() || ! makeups[b].isSettledOff())
            return false;
    return true;
}

void ModuleShellBase::processBands (double** channels, int numChannels, int numSamples)
{
    splitter.processInBands (channels, numChannels, numSamples,
                             [this, numChannels] (juce::AudioBuffer<double>* bands, int n)
                             {
                                 for (int b = 0; b < numBands; ++b)
                                 {
                                     auto** band = const_cast<double**> (bands[b].getArrayOfWritePointers());
                                     modeUnitAt (b).process (band, numChannels, n);
                                     makeups[b].process (band, numChannels, n);
                                 }
                             },
                             bandsAreIdle());
}

void ModuleShellBase::processBuffer (double** channels, int numChannels, int numSamples)
{
    // The split always runs, so the wet signal always carries the crossovers' all-pass phase,
    // which the dry path reproduces.
    processBands (channels, numChannels, numSamples);
    modeUnitAt (fullBand).process (channels, numChannels, numSamples);
    tone.process (channels, numChannels, numSamples);
    applyWetGain (channels, numChannels, numSamples);
}

void ModuleShellBase::processBufferDry (double** channels, int numChannels, int numSamples)
{
    splitter.process (channels, numChannels, numSamples);
    applyDryGain (channels, numChannels, numSamples);
}

void ModuleShellBase::applyWetGain (double** channels, int numChannels, int numSamples) noexcept
{
    applyGainInSlices (wetGain, channels, numChannels, numSamples);
}

void ModuleShellBase::applyDryGain (double** channels, int numChannels, int numSamples) noexcept
{
    // A module that is off passes its input at unity, whatever its output gain. An unchanged
    // target leaves a ramp in progress alone.
    dryGain.setGainLinear (isPowered ? outputGainLinear : 1.0);
    applyGainInSlices (dryGain, channels, numChannels, numSamples);
}

void ModuleShellBase::setMainIntensity (double percent)
{
    mainIntensity = percent;
    updateIntensity();
}

void ModuleShellBase::setBandIntensity (double percent, int band)
{
    jassert (isBandIndex (band));
    if (! isBandIndex (band))
        return;
    bandIntensity[band] = percent;
    updateIntensity();
}

void ModuleShellBase::updateIntensity()
{
    for (int b = 0; b < numBands; ++b)
        setUnitIntensity (b, mainIntensity * bandIntensity[b] / 100.0);
    setUnitIntensity (fullBand, mainIntensity);
}

void ModuleShellBase::setMode (int mode)
{
    for (int i = 0; i <= fullBand; ++i)
        setUnitMode (i, mode);
}

void ModuleShellBase::setLoFreq (double hz)
{
    splitter.setLoFreq (hz);
}

void ModuleShellBase::setHiFreq (double hz)
{
    splitter.setHiFreq (hz);
}

void ModuleShellBase::setMakeup (double dB, int band)
{
    jassert (isBandIndex (band));
    if (isBandIndex (band))
        makeups[band].gain = std::pow (10.0, dB / 20.0);
}

void ModuleShellBase::setTone (double toneValue)
{
    tone.setTone (toneValue);
}

void ModuleShellBase::setIsMulti (bool on)
{
    PelboDspEffect::setIsMulti (on);

    // Band stage and full-band stage cross-fade over their own 35 ms level ramps.
    for (int b = 0; b < numBands; ++b)
    {
        modeUnitAt (b).setIsPowered (on);
        makeups[b].setIsPowered (on);
    }
    modeUnitAt (fullBand).setIsPowered (! on);
    splitter.setIsPowered (isPowered);
}

void ModuleShellBase::setOutputGain (double dB)
{
    outputGainDb = dB;
    outputGainLinear = dB <= -100.0 ? 0.0 : std::pow (10.0, 0.05 * dB);
    wetGain.setGainLinear (outputGainLinear);
    dryGain.setGainLinear (outputGainLinear);
}
