#pragma once

#include "DSP/dsp_core/PeakFollowerWithHold.h"
#include "DSP/dsp_core/Smoothing.h"
#include "DSP/dsp_core/Utility.h"

namespace VazirEru::Compression
{
// Lowers a stereo signal while a separate detection signal is loud: a hard-knee downward
// compressor keyed by the detection level, whose attenuation is held and released by a
// follower. It only ever attenuates. With the defaults (ratio 10, amount 1) a detection level
// x dB above the threshold lowers the signal by 0.9 x dB.
//
// The holder calls init with its rate, then process once per sample pair. The hooks leave their
// values unchanged here; a derived ducker may shape detection, add look-ahead or bound the gain.
class DuckerStereo
{
public:
    // The attenuation breathes rather than snaps: its follower covers about 63 % of a step in its
    // times, not 99 %.
    static constexpr double followerAttackMs = 0.0;
    static constexpr double followerReleaseMs = 90.0;
    static constexpr double followerHoldMs = 10.0;

    DuckerStereo();
    virtual ~DuckerStereo() = default;

    // Runs on the two detection samples before their level is measured.
    virtual void processDetectionSignal (double& left, double& right);
    // Runs on the two signal samples before the gain is applied.
    virtual void applyLookahead (double& left, double& right);
    // Runs on the static gain in dB before the follower.
    virtual void limitGainRange (double& gain);

    // Prepares the follower (its envelope stays) and the three smoothers for the rate.
    virtual void init (double rate);

    // One sample pair in place, keyed by one detection sample (a mono side chain).
    void process (double& left, double& right, double detection) noexcept;

    double ratio = 10.0;
    double thresholdDb = 0.0;
    double gainDb = 0.0; // gain applied to the last sample (0 or negative)
    double amount = 1.0; // share of the ducked signal, 0..1
    double floorDb = Utility::LEVEL_FLOOR_DB;
    double floorGain = Utility::AMP_96_DB;

    Smoothing::PeakFollowerWithHold gainFollower { 44100.0, followerAttackMs, followerReleaseMs, followerHoldMs };
    Smoothing::SmootherGeneric<double> ratioSmoother { 20.0, 1.0 };
    Smoothing::SmootherGeneric<double> thresholdSmoother { 20.0, 0.0 };
    Smoothing::SmootherGeneric<double> amountSmoother { 20.0, 1.0 };

private:
    // The applied threshold as a linear level, worked out again only when the threshold moves.
    double thresholdOfGain = 0.0;
    double thresholdGain = 1.0;
    // The applied gain as a linear factor, likewise.
    double gainDbOfLinear = 0.0;
    double gainLinear = 1.0;
};
} // namespace VazirEru::Compression
