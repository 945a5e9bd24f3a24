#pragma once

#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Format/NoiseSource.h"

// Holds one channel at a lower rate, with a fractional hold period and an optional glide from the
// held value towards the input. A level-dependent noise can be shaped into the held signal.
class SampleAndHoldContinuous : public MixableEffectBase
{
public:
    static constexpr double noiseCutoffHz = 20000.0;

    SampleAndHoldContinuous() = default;

    // One channel only; a second one is reported and left untouched.
    void processBuffer (double** channels, int numChannels, int numSamples) override;

    void processSample (double& sample) noexcept;

    // Hold rate in Hz; ratio follows from the processing rate.
    void setRateHz (double hz) noexcept;

    double sampleRate = 44100.0;
    double rateHz = 44100.0;
    double held = 0.0;
    double ratio = 1.0;
    double phase = 0.0;
    double previous = 0.0;
    double glide = 0.0;
    double noiseMix = 0.0;
    NoiseSource noise { noiseCutoffHz };

protected:
    // Keeps held, phase and previous (unless not finite): only construction clears them. The noise keeps its
    // 44.1 kHz filter and follower whatever the rate; that colour is part of the sound.
    void initialize (double sampleRate, int numChannels, int blockSize) override;
};
