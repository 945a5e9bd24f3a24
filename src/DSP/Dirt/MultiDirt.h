#pragma once

#include "DSP/Dirt/FuzzPedal.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Dirt/Rectify.h"
#include "DSP/Dirt/Tape.h"
#include "DSP/Dirt/Tube.h"

// The Dirt module's mode unit: the four saturating units in series, one of them powered. A mode
// change fades the old unit out while the new one fades in over the same 35 ms, so for that time
// the signal passes through both, each blended with its own dry signal.
class MultiDirt : public MixableEffectBase
{
public:
    enum Mode
    {
        tubeMode = 0,
        tapeMode = 1,
        rectifyMode = 2,
        fuzzMode = 3
    };

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    void setMode (int newMode);
    // Intensity in percent, mapped onto every unit (each also sets its make-up gain).
    void setIntensity (double percent);
    // The module's Smooth control in percent: the release times of the units' loss followers.
    void setSmoothing (double percent);
    // The module's Dynamics control in percent: the attack times of the same followers.
    void setDynamics (double percent);

    // The make-up gain that Tube (maxDb 5) and Tape and Fuzz (maxDb 4) reach at full intensity,
    // rising linearly in dB from 0 at 70 %.
    static double makeupGain (double intensity, double maxDb) noexcept;

    int mode = tubeMode;
    FuzzPedal fuzz;
    Tube tube;
    Tape tape;
    Rectify rectify;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
};
