#pragma once

#include "DSP/Common/MixableEffectBase.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

// Runs a ramped juce::dsp::Gain over at most two channels of a block in place. The gain keeps one
// block of per-sample factors on the stack; slices of the unit block size keep that small whatever
// block size the host sends.
inline void applyGainInSlices (juce::dsp::Gain<double>& gain, double** channels, int numChannels,
                               int numSamples) noexcept
{
    constexpr int maxSlice = MixableEffectBase::unitBlockSize;
    const int usedChannels = std::min (numChannels, 2);
    double* slice[2] = {};

    for (int start = 0; start < numSamples; start += maxSlice)
    {
        const int n = std::min (maxSlice, numSamples - start);
        for (int c = 0; c < usedChannels; ++c)
            slice[c] = channels[c] + start;
        juce::dsp::AudioBlock<double> block (slice, (size_t) usedChannels, (size_t) n);
        gain.process (juce::dsp::ProcessContextReplacing<double> (block));
    }
}
