#include "DSP/VolumeStereo.h"

VolumeStereo::VolumeStereo()
{
    // Ready before the first initialize: 20 ms at 44.1 kHz, starting at unity.
    smoother.init (44100.0);
}

void VolumeStereo::initialize (double sampleRate, int, int)
{
    smoother.init (sampleRate);
}

void VolumeStereo::processBuffer (double** channels, int numChannels, int numSamples)
{
    double* left = channels[0];
    double* right = numChannels > 1 ? channels[1] : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const double g = nextGain();
        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }
}
