#pragma once

#include "DSP/Common/PeakFollower.h"
#include "DSP/Common/SmootherGeneric.h"

#include <cmath>

// The drive state and curve of a saturation stage.
//
// Template arguments: PreGainDb and TrimDb are the gains in dB at full drive before and after the
// curve (at smoothed drive d: 10^(d * PreGainDb / 20) and 10^(d * TrimDb / 20)); MaxReleaseMs,
// MaxAttackMs and MinReleaseUs bound the loss follower's times for the holder's smoothing and
// dynamics maps. The holder sets and reads every member except `type`, and runs the stage itself.
template <int PreGainDb, int TrimDb, int MaxReleaseMs, int MaxAttackMs, int MinReleaseUs>
class SaturatorBase
{
public:
    enum Curve
    {
        tanhCurve = 0,
        clippedPolynomial = 1
    };

    static constexpr double maxReleaseMs = MaxReleaseMs;
    static constexpr double maxAttackMs = MaxAttackMs;
    static constexpr double minReleaseUs = MinReleaseUs;

    explicit SaturatorBase (int curveType = tanhCurve) : type (curveType)
    {
        driveSmoother.init (44100.0);
        mixSmoother.init (44100.0);
    }
    virtual ~SaturatorBase() = default;

    // Gains at smoothed drive d (0..1).
    static double preGain (double d) noexcept { return std::pow (10.0, d * PreGainDb / 20.0); }
    static double trimGain (double d) noexcept { return std::pow (10.0, d * TrimDb / 20.0); }

    struct DriveGains
    {
        double drive = -1.0;
        double pre = 1.0;
        double trim = 1.0;
    };

    // Both gains at smoothed drive d, worked out again only when d has moved: a settled drive
    // costs no power function per sample.
    const DriveGains& gainsAt (double d) noexcept
    {
        if (d != driveGains.drive)
            driveGains = { d, preGain (d), trimGain (d) };
        return driveGains;
    }

    // The curve: tanh, or x - x^51 / 51 scaled by 1.02 and clipped to +-1, which meets the clip
    // exactly at 1. Any other type leaves x unchanged.
    virtual void saturate (double& x)
    {
        if (type == tanhCurve)
        {
            x = std::tanh (x);
        }
        else if (type == clippedPolynomial)
        {
            if (x >= 1.0)
                x = 1.0;
            else if (x <= -1.0)
                x = -1.0;
            else
                x = (x - std::pow (x, 51) / 51.0) * 1.02;
        }
    }

    double drivePercent = 0.0;
    double stageMix = 0.0;  // wet share of the stage, 0..1
    bool flag = false;      // kept with the drive state; no processing reads it
    int type = tanhCurve;
    PeakFollower lossFollower;
    SmootherGeneric<double> driveSmoother { 20.0, 0.0 };  // follows drivePercent / 100
    SmootherGeneric<double> mixSmoother { 20.0, 0.0 };    // follows stageMix
    DriveGains driveGains;                                // the last gainsAt
};
