#include "DSP/Space/MultiVerb.h"

MultiVerb::MultiVerb()
{
    hall.size = hallSize;
    hall.needsUpdate = true;
    hall.setDampHi (hallDampingHz);
    hall.lowCut.setFreq (hallLowCutHz);
    hall.setDetuneDepth (hallDetuneDepthMs);
    hall.setDetuneSpeed (hallDetuneRateHz);
    // The plate, the spring and the slapback are built with their Space voicing.
}

void MultiVerb::initialize (double sampleRate, int numChannels, int blockSize)
{
    // The three reverbs run per sample pair on two channels; the slapback's panner takes the
    // block as this unit gets it.
    hall.prepare (sampleRate, 2, unitBlockSize);
    plate.prepare (sampleRate, 2, unitBlockSize);
    spring.prepare (sampleRate, 2, unitBlockSize);
    slap.prepare (sampleRate, numChannels, blockSize);
}

void MultiVerb::processBuffer (double** channels, int numChannels, int numSamples)
{
    hall.process (channels, numChannels, numSamples);
    plate.process (channels, numChannels, numSamples);
    spring.process (channels, numChannels, numSamples);
    slap.process (channels, numChannels, numSamples);
}

void MultiVerb::setMode (int newMode)
{
    mode = newMode;
    hall.setIsPowered (newMode == hallMode);
    plate.setIsPowered (newMode == plateMode);
    spring.setIsPowered (newMode == springMode);
    slap.setIsPowered (newMode == slapMode);
}

void MultiVerb::setIntensity (double percent)
{
    hall.time = percent;
    hall.needsUpdate = true;
    plate.setLength (percent);
    spring.decayMs = fullSpringDecayMs * percent / 100.0;
    spring.needsUpdate = true;
    slap.setIntensity (percent);
}
