#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Width/Chorus.h"
#include "DSP/Width/WidthUnits.h"

// The Width module's mode unit: the four stereo units in series, one of them powered. A mode
// change fades the old unit out while the new one fades in over the same 35 ms, so for that time
// the signal passes through both.
class MultiWidth : public MixableEffectBase
{
public:
    enum Mode
    {
        haasMode = 0,
        midSideMode = 1,
        detuneMode = 2,
        monoMode = 3
    };

    // Powers the unit of the mode and switches the other three off; a mode outside 0..3 switches
    // all four off.
    void setMode (int newMode);
    // Width in percent. Haas is fully wet whenever the width is above 0, its strength lying in the
    // delay; Mid/Side is always fully wet, its strength lying in its gains; Detune and Mono are
    // mixed with the input by the percentage.
    void setIntensity (double percent);

    int mode = haasMode;
    Haas haas;
    MidSide midSide;
    Chorus chorus;
    Monoizer monoizer;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
    void processBuffer (double** channels, int numChannels, int numSamples) override;
};
