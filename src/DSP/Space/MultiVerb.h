#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Reverb/BPBReverb.h"
#include "DSP/Reverb/HallVerb.h"
#include "DSP/Reverb/ReverbFDN8.h"
#include "DSP/Space/SlapbackDelay.h"

// The Space module's mode unit: the four engines in series, each fully wet, one of them powered.
// A switched-off engine passes the block once its level has settled, so only the current mode's
// engine acts; a mode change fades the old engine out while the new one fades in over 35 ms. An
// engine that is off keeps its buffers and resumes from them.
class MultiVerb : public MixableEffectBase
{
public:
    enum Mode
    {
        hallMode = 0,
        plateMode = 1,
        springMode = 2,
        slapMode = 3
    };

    // The hall as the Space module voices it.
    static constexpr double hallSize = 50.0;
    static constexpr double hallDampingHz = 7500.0;
    static constexpr double hallLowCutHz = 20.0;
    static constexpr double hallDetuneDepthMs = 5.0;
    static constexpr double hallDetuneRateHz = 0.25;
    // The spring's decay at Space time 100.
    static constexpr double fullSpringDecayMs = 5000.0;

    MultiVerb();

    // Powers the engine of the mode and switches the other three off; a mode outside 0..3
    // switches all four off.
    void setMode (int newMode);
    // Space time in percent: the hall's time, the plate's length, the spring's decay and the
    // slapback's delay.
    void setIntensity (double percent);

    int mode = hallMode;
    Pelbo::HallVerb<2, 4, 2> hall;
    Pelbo::ReverbFDN8 plate;
    BPBReverb spring;
    SlapbackDelay slap;

protected:
    // Allocates every engine's buffers: not for the audio thread.
    void initialize (double sampleRate, int numChannels, int blockSize) override;
    void processBuffer (double** channels, int numChannels, int numSamples) override;
};
