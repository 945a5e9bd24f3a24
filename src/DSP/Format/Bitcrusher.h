#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Format/NoiseSource.h"
#include "DSP/Common/PeakFollower.h"
#include "DSP/Common/SmootherGeneric.h"
#include "DSP/Common/VolumeStereo.h"

// Bit reduction as a smoothed gain: per sample, how far the magnitude moved up to the next
// quantisation step lies above the true magnitude, in dB, smoothed and applied to the sample.
// Transients lean the blend towards the clean signal.
class Bitcrusher : public MixableEffectBase
{
public:
    static constexpr double noiseCutoffHz = 7500.0;

    Bitcrusher();

    // processSample on every pair, then the output trim.
    void processBuffer (double** channels, int numChannels, int numSamples) override;

    void processSample (double& left, double& right) noexcept;

    // Drive in percent: mix, quantisation depth, make-up and transient follower times.
    void setDrive (double percent) noexcept;
    // Time of both crush-gain smoothers in ms.
    void setSmoothingMs (double ms) noexcept;

    // Crush gain in dB of one magnitude before smoothing: quantised level minus true level.
    double crushDifferenceDb (double magnitude) const noexcept;

    double noiseAttackFullMs = 1.0;
    double followerMaxMs = 350.0;
    double followerMinMs = 5.0;
    double smoothMaxMs = 3.5;
    double bits = 16.0;
    double quantLevels = 256.0;
    double quantThreshold = 1.0 / 256.0;
    SmootherGeneric<double> crushSmoother[2] { { 0.0, 0.0 }, { 0.0, 0.0 } };
    NoiseSource noise { noiseCutoffHz };
    PeakFollower slowFollowerL, fastFollowerL, slowFollowerR, fastFollowerR;
    VolumeStereo makeupVolume;
    VolumeStereo trimVolume;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;

private:
    // The next quantisation step strictly above a magnitude.
    double quantised (double magnitude) const noexcept;
    // crushDifferenceDb from the natural logarithms of a magnitude and its quantised magnitude.
    double crushFromLogs (double magnitude, double logMagnitude, double quantisedMagnitude,
                          double logQuantised) const noexcept;
};
