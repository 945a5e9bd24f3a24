#pragma once

#include "DSP/Common/BiquadRBJ.h"
#include "DSP/Common/MixableEffectBase.h"
#include "DSP/Common/RandomSequence.h"
#include "DSP/Common/SmootherGeneric.h"

#include <juce_core/juce_core.h>

// The gain of the age stage's dropouts: a dip to about -48 dB along a 1.5 ms one-pole curve,
// held only until the curve has reached it, then the same curve back to unity.
class DropoutFilter : public MixableEffectBase
{
public:
    static constexpr double depth = 0.003981071058660746;  // -48 dB, held in single precision
    static constexpr double smoothingMs = 1.5;

    DropoutFilter();

    // Starts a dropout unless one is under way.
    void start() noexcept
    {
        if (! active)
        {
            target = depth;
            active = true;
        }
    }

    // One step of the gain; returns the gain for this sample. The dip turns into the recovery
    // once the curve lands on the depth, and the dropout ends once it is back at unity.
    double step() noexcept
    {
        const double gain = gainSmoother.step (target);
        if (target < 1.0 && gain == target)
            target = 1.0;
        else if (gain == 1.0)
            active = false;
        return gain;
    }

    // The same gain step applied to a block; the age filter steps the gain itself instead.
    void processBuffer (double** channels, int numChannels, int numSamples) override;

    bool active = false;
    double target = 1.0;
    SmootherGeneric<double> gainSmoother { smoothingMs, 0.0 };

protected:
    void initialize (double sampleRate, int numChannels, int blockSize) override;
};

// The age stage: band limits that close in with the age and, above 60 %, random crackle and short
// dropouts. Per stereo sample two random values are drawn, left then right; each side is scaled by
// its value when that lies above the crackle threshold, and the left value below the dropout
// chance starts a dropout. Then the dropout gain, the low-pass and the high-pass.
class AgeFilter : public MixableEffectBase
{
public:
    AgeFilter();

    void processBuffer (double** channels, int numChannels, int numSamples) override;

    double age = 0.0;                // 0..1
    double crackleThreshold = 1.0;   // a draw above it scales the sample
    double dropoutChance = 1.0;      // per sample, while no dropout is under way
    DropoutFilter dropout;
    BiquadRBJ highPass { VazirEru::FilterIIR::highPass, 1000.0, 0.5, 0.0, 44100.0 };
    BiquadRBJ lowPass { VazirEru::FilterIIR::lowPass, 1000.0, 0.5, 0.0, 44100.0 };
    RandomSequence random;           // started at random; restarted from the clock by initialize

protected:
    // Recomputes and clears the filters and reseeds the generator from the clock in milliseconds;
    // the age, the crackle and dropout settings and a dropout under way stay.
    void initialize (double sampleRate, int numChannels, int blockSize) override;
};
