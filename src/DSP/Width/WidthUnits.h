#pragma once

#include "DSP/Common/Delay.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/SmootherGeneric.h"

// The simple stereo units of the Width module's modes "Haas", "Mid/Side" and "Mono".

// Delays the right channel by 10 ms (smallest width above 0) to 30 ms (full width); the left
// channel passes unchanged. The delay follows `amount` (width squared) through a 30 ms smoother,
// so it glides rather than jumps.
class Haas : public MixableEffectBase
{
public:
    static constexpr double minDelayMs = 10.0;
    static constexpr double sweepMs = 20.0;

    Haas();

    // Target of the delay sweep, 0..1.
    double amount = 0.0;
    SmootherGeneric<double> amountSmoother { 30.0, 0.0 };
    Delay<250> rightDelay;

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
    void processBuffer (double** channels, int numChannels, int numSamples) override;
};

// Raises the side signal by up to 6 dB while the mid signal falls with the same amount, so at full
// width the image is nearly all side.
class MidSide : public MixableEffectBase
{
public:
    static constexpr double maxSideDb = 6.0;

    MidSide();

    // Side gain, 1 .. 10^(6/20); its excess over 1 is smoothed over 20 ms.
    double sideGain = 1.0;
    SmootherGeneric<double> sideSmoother { 20.0, 0.0 };

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
    void processBuffer (double** channels, int numChannels, int numSamples) override;
};

// Both channels become their mean; the unit's mix sets how much of that replaces the input.
class Monoizer : public MixableEffectBase
{
protected:
    void initialize (double, int, int) override {}
    void processBuffer (double** channels, int numChannels, int numSamples) override;
};
