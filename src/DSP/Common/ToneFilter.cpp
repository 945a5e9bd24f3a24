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

bool ToneFilter::isFlat() const noexcept
{
    // A tilt just brought back to 0 keeps ringing in the shelves' memory until it has died away.
    constexpr double settled = 1.0e-13;
    return highShelf.isFlat() && lowShelf.isFlat()
           && highShelf.memoryAgrees (0, settled) && highShelf.memoryAgrees (1, settled)
           && lowShelf.memoryAgrees (0, settled) && lowShelf.memoryAgrees (1, settled);
}

void ToneFilter::processBuffer (double** channels, int numChannels, int numSamples)
{
    if (numSamples > 1 && isFlat())
    {
        // At 0 dB both shelves pass the signal unchanged (to the last bit of their arithmetic);
        // they keep the memory of having done so.
        const double* l = channels[0];
        const double* r = channels[numChannels > 1 ? 1 : 0];
        for (auto* shelf : { &highShelf, &lowShelf })
        {
            shelf->passedUnchanged (0, l[numSamples - 1], l[numSamples - 2]);
            shelf->passedUnchanged (1, r[numSamples - 1], r[numSamples - 2]);
        }
        return;
    }

    forEachStereoPair (channels, numChannels, numSamples, [this] (double& l, double& r) {
        highShelf.process (l, r);
        lowShelf.process (l, r);
    });
}
