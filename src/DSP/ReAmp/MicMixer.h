#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Reverb/HallVerb.h"

#include <juce_dsp/juce_dsp.h>

// The ReAmp microphones: a close and a room microphone, each a hall engine on its own copy of the
// block behind its own gain, summed. The close one carries the signal with a little room (its
// reverb mixed in by the distance), the room one is fully wet. The processor's microphone mix
// and room distance write the gains, the balance and the room reverb directly; the gains have no
// ramp, so a new gain applies in full from the next block.
class MicMixer : public MixableEffectBase
{
public:
    using Reverb = Pelbo::HallVerb<2, 4, 2>;

    MicMixer();

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    // Close distance in percent, 0..100: the close reverb's size d / 3 and time 0.6 * d / 25,
    // damping 20000 / 10^(d / 100) Hz, and mix 50 * (d / 100)^0.3 % (none at 0).
    void setNearDistance (double percent);

    double roomFactor = 0.6309573650360107;  // -4 dB, held in single precision
    double closeFactor = 1.0;
    Reverb closeVerb;
    Reverb roomVerb;
    double micMix = 0.5;     // close/room balance, 0 close only
    double roomLevel = 1.0;  // set by the room distance
    juce::AudioBuffer<double> closeBuffer;
    juce::dsp::Gain<double> closeGain;
    juce::AudioBuffer<double> roomBuffer;
    juce::dsp::Gain<double> roomGain;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;

private:
    // Copies the block into the path's buffer, runs the microphone's reverb and gain on it.
    static void runPath (Reverb& verb, juce::dsp::Gain<double>& gain, juce::AudioBuffer<double>& buffer,
                         double** channels, int numChannels, int numSamples) noexcept;
};
