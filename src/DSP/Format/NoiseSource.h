#pragma once

#include "DSP/Common/PeakFollower.h"
#include "DSP/Common/RandomSequence.h"

// Noise that follows the level of the signal, through a first-order low-pass per channel. Held
// inline by the degrading units of the Format module.
struct NoiseSource
{
    explicit NoiseSource (double cutoffHz);

    // Follower and filter for a new rate; clears the filter memory.
    void prepare (double sampleRate) noexcept;

    // For owners that keep the noise as it is across a new rate: only a follower or filter state
    // that an infinite input has broken starts again from silence.
    void restartIfNotFinite() noexcept;

    // Recomputes the filter for filterHz at filterRate.
    void updateFilter() noexcept;

    // Attack of the level follower, with its coefficient recomputed.
    void setAttackMs (double ms) noexcept;

    // One noise value per channel for the given signal level.
    void next (double level, double& left, double& right) noexcept;

    double amount = 0.0;
    PeakFollower follower;
    RandomSequence random; // started at random
    double filterRate = 44100.0;
    double filterHz;
    double b0 = 0.0, b1 = 0.0, a1 = 0.0;
    double x1L = 0.0, y1L = 0.0, x1R = 0.0, y1R = 0.0;
};
