#include "DSP/Common/VolumeStereo.h"

#include "DSP/Common/StereoPairs.h"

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
    forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
        const double g = nextGain();
        left *= g;
        right *= g;
    });
}
