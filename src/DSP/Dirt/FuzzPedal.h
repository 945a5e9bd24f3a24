#pragma once

#include "DSP/Common/BiquadRBJ.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/FollowerTimes.h"
#include "DSP/Common/SmootherGeneric.h"
#include "DSP/Common/VolumeStereo.h"

// The Dirt module's "Fuzz" unit: a hard-driven soft clipper whose input is pushed down by an
// offset that follows the signal's envelope, so the clipping is asymmetric. The clipper's level
// ratio is followed and divided out of the offset signal, which lets the follower times shape the
// attack of the fuzz. The unit blends itself with the dry signal as the drive rises.
class FuzzPedal : public MixableEffectBase
{
public:
    static constexpr double smoothingMs = 20.0;
    static constexpr double preGainDb = 56.0;
    static constexpr double trimDb = -20.0;
    static constexpr double maxFollowerMs = 3.0;
    static constexpr double envelopeMs = 50.0;
    // The envelope followers keep the coefficients of this rate whatever the device rate.
    static constexpr double envelopeRate = 44100.0;

    FuzzPedal();

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    // Ratio follower times as shares (0..1) of their largest value.
    void setReleaseShare (double share) noexcept;
    void setAttackShare (double share) noexcept;

    // The soft clipper of order p: hard at +-1, (b - b^p / p) * p / (p - 1) between.
    static double clip (double b, double p) noexcept;

    double exponent = 3.0;
    double drive = 0.0;
    double bias = -0.65;
    SmootherGeneric<double> driveSmoother { smoothingMs, 0.0 };
    PeakFollower ratioFollowerL, ratioFollowerR;
    PeakFollower envFollowerL, envFollowerR;
    BiquadRBJ dcBlocker { VazirEru::FilterIIR::highPass, 20.0, 0.5, 0.0, 44100.0 };
    VolumeStereo outputVolume;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;

private:
    double shapeChannel (double a, PeakFollower& envelope, PeakFollower& ratio) const noexcept;
};
