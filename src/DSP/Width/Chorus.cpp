/*
 * Sets up two filtered delay voices with the same depth, rate and band limits, fully wet and
 * without feedback; they differ only in LFO phase. Two or more channels go to both voices as a
 * pair. A single channel feeds both voices and keeps the right voice's output.
 */
#include "DSP/Width/Chorus.h"

#include <algorithm>

Chorus::Chorus()
{
    // Every setting in this loop is shared, so lfoOffset alone tells the voices apart.
    for (auto* voice : { &leftVoice, &rightVoice })
    {
        voice->depth = depth;
        voice->wet = 1.0;
        voice->delayLine.setFeedback (0.0);
        voice->setLfoRate (lfoRateHz);
        voice->highPass.setFreq (highPassHz);
        voice->highPass.setQ (filterQ);
        voice->lowPass.setFreq (lowPassHz);
        voice->lowPass.setQ (filterQ);
    }
    leftVoice.lfoOffset = 0.0;
    rightVoice.lfoOffset = rightLfoOffset;
}

void Chorus::initialize (double sampleRate, int, int)
{
    leftVoice.init (sampleRate);
    rightVoice.init (sampleRate);
}

void Chorus::processBuffer (double** channels, int numChannels, int numSamples)
{
    if (numChannels > 1)
    {
        Voice::processPair (leftVoice, rightVoice, channels[0], channels[1], numSamples);
        return;
    }

    // One channel: the left voice runs on a copy so that its state moves on as with two.
    constexpr int chunk = 256;
    // A fixed stack buffer, so long blocks run in chunks: 600 samples run as 256, 256 and 88.
    double copy[chunk];
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        std::copy (channels[0] + start, channels[0] + start + n, copy);
        // This output is discarded; the call only advances the left voice's state.
        leftVoice.process (copy, n);
        rightVoice.process (channels[0] + start, n);
    }
}
