#pragma once

#include "DSP/Common/BiquadRBJ.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Dirt/TubeSaturator.h"
#include "DSP/Common/VolumeStereo.h"

// The Dirt module's "Tube" unit: the asymmetric tube shaper, a make-up gain that grows above
// 70 % intensity, a DC blocker for the bias it adds, and a low pass that darkens with drive.
class Tube : public MixableEffectBase
{
public:
    using Saturator = TubeSaturator<42, -24, 5, 3>;

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    Saturator saturator;
    BiquadRBJ dcBlocker { VazirEru::FilterIIR::highPass, 20.0, 0.5, 0.0, 44100.0 };
    VolumeStereo makeupVolume;
    BiquadRBJ lowpass { VazirEru::FilterIIR::lowPass, 20000.0, 0.5, 0.0, 44100.0 };

private:
    // The DC blocker, then the low pass.
    void filter (double** channels, int numChannels, int numSamples) noexcept;

    // The shaper rested in the last block (drive 0), and its followers must catch up before use.
    bool resting = false;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
};
