#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/dsp_core/ChorusFiltered.h"

// The "Detune" mode: one slowly swept, band-limited delay voice per channel, the right voice's
// sweep a quarter period ahead of the left's, each added to its own channel. The unit's mix blends
// the result with the input.
class Chorus : public MixableEffectBase
{
public:
    using Voice = VazirEru::Modulation::ChorusFiltered<10, 40>;

    static constexpr double depth = 0.25;          // sweeps 10 .. 17.5 ms
    static constexpr double lfoRateHz = 0.5;
    static constexpr double rightLfoOffset = 1.570796326795; // a quarter turn
    static constexpr double highPassHz = 100.0;
    static constexpr double lowPassHz = 5000.0;
    static constexpr double filterQ = 0.5;

    Chorus();

    Voice leftVoice;
    Voice rightVoice;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
    // A one-channel block feeds both voices and keeps the right voice's result.
    void processBuffer (double** channels, int numChannels, int numSamples) override;
};
