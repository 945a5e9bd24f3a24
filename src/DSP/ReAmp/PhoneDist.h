#pragma once

#include "DSP/Common/BiquadRBJ.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/SaturatorBase.h"

// The ReAmp drive: pushes the signal into the speaker as a gain-matched distortion. Both
// channels, shaped by a mid-boosting pre-emphasis, share one gain that makes the pushed level
// follow a tanh curve; the post-filters undo the emphasis. The waveform is never shaped directly.
class PhoneDist : public MixableEffectBase
{
public:
    // +36 dB into the curve and -24 dB after it at full drive (the drive reaches 95 % of it).
    using Saturator = SaturatorBase<36, -24, 5, 5, 0>;
    static constexpr double lossReleaseMs = 2.0;

    PhoneDist();

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    // Drive in percent, 0..100: mix 100 * (d / 100)^0.3 %, amount 0.95 * d, blend
    // sqrt (0.95 * d / 100). At 0 the stage settles off and passes the block unchanged.
    void setIntensity (double drivePercent);

    BiquadRBJ prePeak { VazirEru::FilterIIR::peaking, 90.0, 3.0, 12.0, 44100.0 };
    BiquadRBJ postPeak { VazirEru::FilterIIR::peaking, 90.0, 3.0, -8.0, 44100.0 };
    BiquadRBJ preHighShelf { VazirEru::FilterIIR::highShelf, 4000.0, 0.1, -15.0, 44100.0 };
    BiquadRBJ postHighShelf { VazirEru::FilterIIR::highShelf, 4000.0, 0.1, 12.0, 44100.0 };
    BiquadRBJ preLowShelf { VazirEru::FilterIIR::lowShelf, 600.0, 0.1, -10.0, 44100.0 };
    BiquadRBJ postLowShelf { VazirEru::FilterIIR::lowShelf, 600.0, 0.1, 8.0, 44100.0 };
    Saturator saturator;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
};
