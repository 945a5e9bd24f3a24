#pragma once

#include "DSP/Common/BiquadRBJ.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/SaturatorBase.h"
#include "DSP/Common/VolumeStereo.h"

// The Dirt module's "Tape" unit: a high pass that thins the low end as intensity rises, a tanh
// saturation stage driven by the average level of both channels, a make-up gain above 70 %
// intensity and a high shelf that rolls off the top.
class Tape : public MixableEffectBase
{
public:
    using Saturator = SaturatorBase<48, -20, 5, 5, 300>;

    Tape();

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    Saturator saturator;
    VolumeStereo makeupVolume;
    BiquadRBJ highpass { VazirEru::FilterIIR::highPass, 320.0, 0.5, 0.0, 44100.0 };
    BiquadRBJ shelf { VazirEru::FilterIIR::highShelf, 5000.0, 0.5, 0.0, 44100.0 };

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
};
