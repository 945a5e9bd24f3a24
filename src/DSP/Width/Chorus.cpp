#include "DSP/Width/Chorus.h"

#include "DSP/Common/StereoPairs.h"

Chorus::Chorus()
{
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
    forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
        leftVoice.process (left);
        rightVoice.process (right);
    });
}
