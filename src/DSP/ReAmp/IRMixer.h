#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/ReAmp/SpeakerResponses.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

// The ReAmp speakers: the block convolved with the smaller and the larger speaker of the current
// mode, each behind its own gain, summed and made up by +18 dB. The processor's size control
// picks the speaker through the two gains (a change cross-fades them over 0.05 s) and switches the
// stage off through its power, whose 35 ms ramp leads to the block unchanged. A convolution whose
// gain is settled at 0 is not run; it keeps its history and resumes from it.
class IRMixer : public MixableEffectBase
{
public:
    static constexpr double sizeRampSeconds = 0.05;
    static constexpr double outputRampSeconds = 0.02;
    // +18 dB: what the loader's normalisation (to 0.125 of a unit of energy) takes away, nearly.
    static constexpr double makeUpGain = 7.943282347242816;
    // Only this many frames of a response are read.
    static constexpr std::size_t maxResponseFrames = 4096;
    // The bulk of a response is convolved in partitions of at least this many samples, whatever
    // the host's block size: a smaller block runs only a zero-latency head of this length at its
    // own size, and the rest in partitions of this length computed ahead. Blocks of this size and
    // above are partitioned uniformly at their own size.
    static constexpr int smallestPartition = 64;

    IRMixer();

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    // Queues both responses for the background loader and returns at once; each convolution
    // switches to its new response (with its own short cross-fade) once it is ready. Safe on the
    // audio thread: it neither allocates nor locks. An invalid response is not loaded. Before the
    // first prepare the responses are only kept, and loaded when the convolutions are made.
    void loadResponses (const SpeakerResponses::Data& small, const SpeakerResponses::Data& large) noexcept;

    juce::AudioBuffer<float> smallBuffer;
    juce::AudioBuffer<float> largeBuffer;
    // One background thread loads for both convolutions; declared first, so it outlives them.
    // The framework's loader polls its queue a hundred times a second for as long as it exists,
    // so it and the convolutions are made at the first prepare: a mixer that never runs (the app
    // with no audio device) keeps no thread awake.
    std::unique_ptr<juce::dsp::ConvolutionMessageQueue> loader;
    // Made at the first prepare.
    juce::dsp::Convolution& smallConvolution() noexcept { return *speakers[0]; }
    juce::dsp::Convolution& largeConvolution() noexcept { return *speakers[1]; }
    juce::dsp::Gain<float> smallGain;
    juce::dsp::Gain<float> largeGain;
    juce::dsp::Gain<double> outputGain;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;

private:
    // Makes the loader if there is none yet, and the two convolutions for a partition head (0:
    // uniform) when it differs from theirs, with the responses last asked for queued again. Not
    // for the audio thread.
    void makeSpeakers (int headSamples);

    static void load (juce::dsp::Convolution& convolution, const SpeakerResponses::Data& response) noexcept;
    // Converts the block into the buffer, convolves it and applies the gain.
    static void runSpeaker (juce::dsp::Convolution& convolution, juce::dsp::Gain<float>& gain,
                            juce::AudioBuffer<float>& buffer, double** channels, int numChannels, int numSamples) noexcept;
    // Heard, or fading: a convolution behind a gain settled at 0 is skipped.
    static bool isAudible (const juce::dsp::Gain<float>& gain) noexcept
    {
        return gain.getGainLinear() != 0.0f || gain.isSmoothing();
    }

    std::unique_ptr<juce::dsp::Convolution> speakers[2];
    int speakersHead = -1;
    // What the convolutions were last prepared for.
    juce::dsp::ProcessSpec convolutionSetup {};
    SpeakerResponses::Data lastResponses[2] {};
};
