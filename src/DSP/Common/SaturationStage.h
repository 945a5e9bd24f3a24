#pragma once

#include "DSP/Common/FollowerTimes.h"
#include "DSP/Common/SaturatorBase.h"
#include "DSP/dsp_core/Utility.h"

#include <cmath>

// The saturation stage that the Dirt module's Tape and Rectify and the ReAmp module's drive run on
// their SaturatorBase: a level is driven into the curve, the level the curve takes away is
// followed in decibels, and that smoothed loss is applied to the driven signal as a gain, blended
// with the unprocessed signal by the stage mix.
namespace SaturationStage
{
// ln(10) / 20: a level in dB times this is the natural logarithm of its gain.
constexpr double dbToLogGain = 0.11512925464970229;

// What the curve took away, in dB, each level held at the measurement floor: one logarithm where
// both lie above it.
inline double levelLossDb (double driven, double shaped) noexcept
{
    using namespace VazirEru::Utility;
    if (driven >= AMP_96_DB && shaped >= AMP_96_DB)
        return std::log (driven / shaped) * DB_PER_NEPER;
    return flooredLevelDb (driven) - flooredLevelDb (shaped);
}

// One sample pair, in place, driven by level (>= 0).
template <int PreGainDb, int TrimDb, int MaxReleaseMs, int MaxAttackMs, int MinReleaseUs>
void process (SaturatorBase<PreGainDb, TrimDb, MaxReleaseMs, MaxAttackMs, MinReleaseUs>& stage,
              double level, double& left, double& right) noexcept
{
    const double sd = stage.driveSmoother.step (stage.drivePercent / 100.0);
    const double m = stage.mixSmoother.step (stage.stageMix);

    const auto& gains = stage.gainsAt (sd);
    const double pre = gains.pre;
    const double trim = gains.trim;

    const double driven = level * pre;
    double shaped = driven;
    stage.saturate (shaped);

    double lossDb = levelLossDb (driven, shaped);
    stage.lossFollower.process (lossDb);
    const double gr = std::exp (lossDb * -dbToLogGain);

    left = (1.0 - m) * left + m * (left * pre * gr) * trim;
    right = (1.0 - m) * right + m * (right * pre * gr) * trim;
}

// The module's Smooth control (0..1): release from the smallest to the largest time.
template <int PreGainDb, int TrimDb, int MaxReleaseMs, int MaxAttackMs, int MinReleaseUs>
void setSmoothing (SaturatorBase<PreGainDb, TrimDb, MaxReleaseMs, MaxAttackMs, MinReleaseUs>& stage,
                   double share) noexcept
{
    const double minMs = MinReleaseUs * 0.001;
    FollowerTimes::setRelease (stage.lossFollower, minMs + (MaxReleaseMs - minMs) * share);
}

// The module's Dynamics control (0..1): attack from 0 to the largest time.
template <int PreGainDb, int TrimDb, int MaxReleaseMs, int MaxAttackMs, int MinReleaseUs>
void setDynamics (SaturatorBase<PreGainDb, TrimDb, MaxReleaseMs, MaxAttackMs, MinReleaseUs>& stage,
                  double share) noexcept
{
    FollowerTimes::setAttack (stage.lossFollower, MaxAttackMs * share);
}
} // namespace SaturationStage
