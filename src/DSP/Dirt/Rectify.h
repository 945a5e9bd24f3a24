#pragma once

#include "DSP/Common/BiquadRBJ.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/FollowerTimes.h"
#include "DSP/Common/SaturatorBase.h"
#include "DSP/Common/VolumeStereo.h"

// The Dirt module's "Rectify" unit: a clipped-polynomial saturation stage followed by a
// full-wave fold of the negative half-waves. Transients pass the fold unchanged, and the fold
// followers shape the start of each folded half-wave; a DC blocker removes the offset the fold
// creates.
class Rectify : public MixableEffectBase
{
public:
    using Saturator = SaturatorBase<32, -16, 5, 5, 0>;
    // The saturation stage keeps the coefficients of this rate whatever the device rate.
    static constexpr double stageRate = 44100.0;
    static constexpr double transientMs = 50.0;

    Rectify();

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    double foldReleaseMinMs = 0.0, foldReleaseMaxMs = 3.0;
    double foldAttackMaxMs = 3.0, foldAttackMinMs = 0.0;
    double intensity = 0.0;
    PeakFollower slowFollowerL, fastFollowerL, slowFollowerR, fastFollowerR;
    Saturator saturator;
    PeakFollower foldFollowerL, foldFollowerR;
    VolumeStereo makeupVolume;
    BiquadRBJ dcBlocker { VazirEru::FilterIIR::highPass, 20.0, 0.5, 0.0, 44100.0 };

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
};
