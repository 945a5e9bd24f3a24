#include "DSP/ReAmp/MultiIR.h"

#include <cmath>

void MultiIR::initialize (double sampleRate, int, int)
{
    ageFilter.prepare (sampleRate, 2, unitBlockSize);
}

void MultiIR::processBuffer (double** channels, int numChannels, int numSamples)
{
    ageFilter.process (channels, numChannels, numSamples);
}

void MultiIR::setIntensity (double percent)
{
    const double a = percent / 100.0;
    ageFilter.age = a;
    ageFilter.setMix (100.0 * std::pow (a, 0.3));

    // Worked in single precision from 60 % up: below it the threshold lies above every draw and
    // the chance below every draw, so neither crackle nor dropouts occur.
    constexpr float onset = 0.6f;
    const float u = ((float) a - onset) / (1.0f - onset);
    ageFilter.crackleThreshold = 1.0f - 0.64518666f * u;
    ageFilter.dropoutChance = 3.1622778e-5f * u;

    ageFilter.highPass.setFreq (20.0 + 380.0 * a);
    ageFilter.lowPass.setFreq (20000.0 - 16000.0 * a);
}
