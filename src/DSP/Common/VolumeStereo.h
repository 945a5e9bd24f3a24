#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/SmootherGeneric.h"

// A stereo gain that glides to its target through a 20 ms one-pole smoother. Owners set `gain`
// (linear) directly; units that only need the smoothed value step `smoother` towards `gain`
// themselves.
class VolumeStereo : public MixableEffectBase
{
public:
    static constexpr double smoothingMs = 20.0;

    VolumeStereo();

    // Multiplies each sample (both channels, or the one channel) by one smoothing step towards
    // `gain`.
    void processBuffer (double** channels, int numChannels, int numSamples) override;

    // Steps the smoother once towards `gain` and returns the gain for this sample.
    double nextGain() noexcept { return smoother.step (gain); }

    double gain = 1.0;
    SmootherGeneric<double> smoother { smoothingMs, 1.0 };

protected:
    // Recomputes the smoother's coefficient for the rate; the current gain stays.
    void initialize (double sampleRate, int numChannels, int blockSize) override;
};
