#pragma once

#include "DSP/dsp_core/Smoothing.h"

namespace VazirEru::Smoothing
{
// An attack/release follower that holds each peak for holdMs before it releases.
//
// The follower rises by attackCoef and falls by releaseCoef. At the first falling sample after a
// rise it holds the larger of the last two values for holdSamples samples (the output stays at
// the held peak, growing if the follower rises within it), then continues from the held value. A
// rise that follows a fall during the hold releases the held value at once.
//
// Owners set the times and `k`, then call init(rate). Brace-initialisable field by field.
struct PeakFollowerWithHold
{
    enum Direction
    {
        none = 0,
        rising = 1,
        falling = 2
    };

    // Stores the rate, computes both coefficients (1 for a time or rate of 0) and the hold length,
    // and clears the hold. `state` stays, unless it is not finite.
    void init (double rate) noexcept;

    // One step: x is replaced by the output.
    void process (double& x) noexcept;

    double sampleRate = 44100.0;
    double attackMs = 0.0;
    double releaseMs = 0.0;
    double holdMs = 0.0;
    double attackCoef = 1.0;
    double releaseCoef = 1.0;
    int holdSamples = 0;
    double state = 0.0;
    double k = defaultTimeConstant;
    double resetValue = 0.0;
    int holdCounter = 0;
    double heldPeak = 0.0;
    int direction = none;
    bool holding = false;
};
} // namespace VazirEru::Smoothing
