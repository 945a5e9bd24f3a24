/*
 * Tilts the spectrum: one tone value sets opposite gains on a high and a low shelf, which run in
 * series on both channels sample by sample.
 */
#include "DSP/ToneFilter.h"

void ToneFilter::initialize (double sampleRate, int, int)
{
    highShelf.initialize (sampleRate);
    lowShelf.initialize (sampleRate);
}

void ToneFilter::setTone (double tone) noexcept
{
    // Tone 100 gives +maxTiltDb on the high shelf and -maxTiltDb on the low one, and tone -50
    // gives half the tilt the other way.
    const double gainDb = tone / 100.0 * maxTiltDb;
    lowShelf.setGainDb (-gainDb);
    highShelf.setGainDb (gainDb);
}

void ToneFilter::processBuffer (double** channels, int numChannels, int numSamples)
{
    double* l = channels[0];
    // With one channel, r aliases l, so the value written last, from the right filter state, is
    // what remains.
    double* r = channels[numChannels > 1 ? 1 : 0];
    for (int i = 0; i < numSamples; ++i)
    {
        double left = l[i], right = r[i];
        highShelf.process (left, right);
        lowShelf.process (left, right);
        l[i] = left;
        r[i] = right;
    }
}
