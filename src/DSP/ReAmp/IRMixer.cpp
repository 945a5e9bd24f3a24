#include "DSP/ReAmp/IRMixer.h"

#include "DSP/Common/GainInSlices.h"
#include "DSP/dsp_core/Utility.h"

#include <algorithm>

IRMixer::IRMixer()
{
    smallGain.setGainLinear (1.0f);
    largeGain.setGainLinear (0.0f);
    smallGain.setRampDurationSeconds (sizeRampSeconds);
    largeGain.setRampDurationSeconds (sizeRampSeconds);
    outputGain.setGainLinear (makeUpGain);
    outputGain.setRampDurationSeconds (outputRampSeconds);
}

void IRMixer::makeSpeakers (int headSamples)
{
    if (headSamples == speakersHead)
        return;
    if (loader == nullptr)
        loader = std::make_unique<juce::dsp::ConvolutionMessageQueue>();
    speakersHead = headSamples;
    convolutionSetup = {}; // new convolutions are prepared in full
    for (auto& speaker : speakers)
        speaker = headSamples > 0
                      ? std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { headSamples }, *loader)
                      : std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::Latency { 0 }, *loader);
    if (lastResponses[0].isValid())
        loadResponses (lastResponses[0], lastResponses[1]);
}

void IRMixer::initialize (double sampleRate, int numChannels, int)
{
    // The convolutions handle one or two channels; the base slices every block to this size.
    const int channels = std::clamp (numChannels, 1, 2);
    const int blockSize = getMaxBlockSize();
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, (juce::uint32) channels };

    // A uniform partition at a tiny block would split a response into thousands of pieces, each a
    // transform per sample: below the smallest partition only a short head runs at that size.
    makeSpeakers (blockSize < smallestPartition ? smallestPartition : 0);

    // Runs every load still queued first, so the responses asked for so far are in place now.
    // Again at the same rate and size (a device restart, or the rack clearing a broken module on
    // the audio thread) the convolutions only drop their histories, since preparing them anew
    // allocates and locks; a response queued meanwhile comes in with its own cross-fade.
    if (spec == convolutionSetup)
    {
        for (auto& speaker : speakers)
            speaker->reset();
    }
    else
    {
        for (auto& speaker : speakers)
            speaker->prepare (spec);
        convolutionSetup = spec;
    }
    smallGain.prepare (spec);
    largeGain.prepare (spec);
    outputGain.prepare (spec);
    smallBuffer.setSize (channels, blockSize, false, true, true);
    largeBuffer.setSize (channels, blockSize, false, true, true);
}

void IRMixer::load (juce::dsp::Convolution& convolution, const SpeakerResponses::Data& response) noexcept
{
    jassert (response.isValid());
    if (! response.isValid())
        return;
    convolution.loadImpulseResponse (response.bytes, response.size, juce::dsp::Convolution::Stereo::yes,
                                     juce::dsp::Convolution::Trim::yes, maxResponseFrames,
                                     juce::dsp::Convolution::Normalise::yes);
}

void IRMixer::loadResponses (const SpeakerResponses::Data& small, const SpeakerResponses::Data& large) noexcept
{
    lastResponses[0] = small;
    lastResponses[1] = large;
    if (speakers[0] == nullptr)
        return;
    load (smallConvolution(), small);
    load (largeConvolution(), large);
}

void IRMixer::runSpeaker (juce::dsp::Convolution& convolution, juce::dsp::Gain<float>& gain,
                          juce::AudioBuffer<float>& buffer, double** channels, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        float* dest = buffer.getWritePointer (c);
        const double* src = channels[c];
        for (int i = 0; i < numSamples; ++i)
            dest[i] = VazirEru::Utility::toFloatStage (src[i]);
    }

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);
    const juce::dsp::ProcessContextReplacing<float> context (block);
    convolution.process (context);
    if (gain.isSmoothing() || gain.getGainLinear() != 1.0f)
        gain.process (context);
}

void IRMixer::processBuffer (double** channels, int numChannels, int numSamples)
{
    numChannels = std::min (numChannels, smallBuffer.getNumChannels());
    numSamples = std::min (numSamples, smallBuffer.getNumSamples());
    jassert (numChannels > 0 && numSamples > 0);

    const bool small = isAudible (smallGain);
    const bool large = isAudible (largeGain);
    if (small)
        runSpeaker (smallConvolution(), smallGain, smallBuffer, channels, numChannels, numSamples);
    if (large)
        runSpeaker (largeConvolution(), largeGain, largeBuffer, channels, numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        double* out = channels[c];
        const float* s = smallBuffer.getReadPointer (c);
        const float* l = largeBuffer.getReadPointer (c);
        if (small && large)
            for (int i = 0; i < numSamples; ++i)
                out[i] = (double) s[i] + (double) l[i];
        else if (small || large)
        {
            const float* only = small ? s : l;
            for (int i = 0; i < numSamples; ++i)
                out[i] = (double) only[i];
        }
        else
            juce::FloatVectorOperations::clear (out, numSamples);
    }

    applyGainInSlices (outputGain, channels, numChannels, numSamples);
}
