/*
 * Runs the block through a close and a room reverb path and writes their sum back over the block.
 * Each path has its own two-channel buffer and gain. initialize sizes the buffers and gains to the
 * maximum block size, and processBuffer handles at most that many samples and two channels.
 * setNearDistance reshapes only the close reverb.
 */
#include "DSP/ReAmp/MicMixer.h"

#include "DSP/Common/GainInSlices.h"

#include <algorithm>
#include <cmath>

MicMixer::MicMixer()
{
    roomVerb.setMix (100.0);
    // Both gains start at 0, so until the processor writes them the block comes out as zeros.
    closeGain.setGainLinear (0.0);
    roomGain.setGainLinear (0.0);
    closeGain.setRampDurationSeconds (0.0);
    roomGain.setRampDurationSeconds (0.0);
}

void MicMixer::initialize (double sampleRate, int numChannels, int)
{
    const int blockSize = getMaxBlockSize();
    closeVerb.prepare (sampleRate, numChannels, blockSize);
    roomVerb.prepare (sampleRate, numChannels, blockSize);
    // Two channels whatever the count, since processBuffer caps the channels at two.
    closeBuffer.setSize (2, blockSize, false, true, true);
    roomBuffer.setSize (2, blockSize, false, true, true);
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };
    closeGain.prepare (spec);
    roomGain.prepare (spec);
}

void MicMixer::setNearDistance (double percent)
{
    // At 50 %: size 16.7, time 1.2, damping 20000 / 10^0.5 ≈ 6325 Hz, mix 50 * 0.5^0.3 ≈ 40.6 %.
    closeVerb.size = percent / 3.0;
    closeVerb.time = 0.6 * percent / 25.0;
    closeVerb.needsUpdate = true;
    closeVerb.setDampHi (20000.0 / std::pow (10.0, percent / 100.0));
    closeVerb.setMix (100.0 * 0.5 * std::pow (percent / 100.0, 0.3));
}

void MicMixer::runPath (Reverb& verb, juce::dsp::Gain<double>& gain, juce::AudioBuffer<double>& buffer,
                        double** channels, int numChannels, int numSamples) noexcept
{
    // Entries past numChannels stay null; the cap of two in processBuffer matches this array.
    double* path[2] = {};
    for (int c = 0; c < numChannels; ++c)
    {
        path[c] = buffer.getWritePointer (c);
        // Each path copies the untouched input, so neither reverb sees the other's output.
        juce::FloatVectorOperations::copy (path[c], channels[c], numSamples);
    }
    verb.process (path, numChannels, numSamples);
    applyGainInSlices (gain, path, numChannels, numSamples);
}

void MicMixer::processBuffer (double** channels, int numChannels, int numSamples)
{
    numChannels = std::min (numChannels, 2);
    numSamples = std::min (numSamples, closeBuffer.getNumSamples());
    jassert (numSamples > 0);

    runPath (closeVerb, closeGain, closeBuffer, channels, numChannels, numSamples);
    runPath (roomVerb, roomGain, roomBuffer, channels, numChannels, numSamples);

    // The room and close results overwrite the input, so the block keeps no separate dry part
    // beyond what the close reverb's own mix passes.
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::add (channels[c], roomBuffer.getReadPointer (c), closeBuffer.getReadPointer (c),
                                          numSamples);
}
