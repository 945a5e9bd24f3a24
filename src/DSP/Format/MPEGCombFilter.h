#pragma once

#include "DSP/Common/BiquadRBJ.h"
#include "DSP/Common/Delay.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Format/NoiseSource.h"
#include "DSP/Common/PeakFollower.h"
#include "DSP/Common/SmootherGeneric.h"
#include "DSP/Common/VolumeStereo.h"

#include <cstdint>

// Smeared, swirling degradation: two short feedback combs in series per channel whose delays
// stretch with transients, a level-following noise, and a low-pass that opens on transients.
class MPEGCombFilter : public MixableEffectBase
{
public:
    static constexpr double noiseCutoffHz = 5000.0;
    static constexpr double lowpassQ = 0.5;

    MPEGCombFilter();

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    // Intensity in percent: mix (at most half wet), base cut-off and delay range.
    void setIntensity (double percent) noexcept;
    // Noise in percent: noise amount, comb feedback and output gain.
    void setNoise (double percent) noexcept;
    // Time of both delay-time smoothers in ms.
    void setDelaySmoothingMs (double ms) noexcept;

    double feedbackMinPercent = 60.0, feedbackMaxPercent = 95.0;
    double lowpassMaxHz = 20000.0, lowpassMinHz = 2000.0;
    double delaySmoothMinMs = 0.0, delaySmoothMaxMs = 1000.0;
    double outputZeroDb = 0.0, outputFullDb = -16.0;
    double delayMinMs = 0.023, delayMaxMs = 6.0;
    double delayLowMs = 0.023, delayHighMs = 6.0;
    double lowpassBaseHz = 2000.0;
    double intensity = 0.0;
    std::int64_t updateInterval = 32;
    std::uint64_t updateCounter = 0;
    BiquadRBJ lowpass { VazirEru::FilterIIR::lowPass, 1000.0, lowpassQ, 0.0, 44100.0 };
    NoiseSource noise { noiseCutoffHz };
    PeakFollower slowFollowerL, fastFollowerL, slowFollowerR, fastFollowerR;
    Delay<50> combL1, combR1, combL2, combR2;
    SmootherGeneric<double> delaySmootherA { 0.0, 0.0 }, delaySmootherB { 0.0, 0.0 };
    VolumeStereo outputVolume;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;

private:
    void processPair (double& left, double& right) noexcept;
};
