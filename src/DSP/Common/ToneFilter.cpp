#include "DSP/Common/ToneFilter.h"
#include "DSP/Common/StereoPairs.h"

void ToneFilter::initialize (double sampleRate, int, int)
{
    highShelf.initialize (sampleRate);
    lowShelf.initialize (sampleRate);
}

void ToneFilter::setTone (double tone) noexcept
{
    const double gainDb = tone / 100.0 * maxTiltDb;
    lowShelf.setGainDb (-gainDb);
    highShelf.setGainDb (gainDb);
}

void ToneFilter::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples, [this] (double& l, double& r) {
        highShelf.process (l, r);
        lowShelf.process (l, r);
    });
}
