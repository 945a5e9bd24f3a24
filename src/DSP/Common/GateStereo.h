#pragma once

#include "DSP/dsp_core/PeakFollowerWithHold.h"
#include "DSP/dsp_core/Smoothing.h"
#include "DSP/dsp_core/Utility.h"

// Settings and ballistics of a stereo gate. Its holder runs the gain computation per sample, steps
// the follower and smoothers and calls the hooks; derived gates override the hooks. The base hooks
// leave their values unchanged.
class GateStereo
{
public:
    GateStereo();
    virtual ~GateStereo() = default;

    // Runs on a copy of the sample pair before the level is measured.
    virtual void processDetectionSignal (double& left, double& right);
    // Runs on the sample pair after the gain is known.
    virtual void applyLookahead (double& left, double& right);

    // Takes the rate: the follower's coefficients and hold length (its hold cleared, its value
    // kept) and both smoothers.
    void init (double rate) noexcept;

    double thresholdDb = -12.5;  // opening threshold
    double gainDb = 0.0;         // last gate gain in dB
    double amount = 1.0;         // share of the gated signal
    double closedDb = -96.0;     // gain target while the level is below the threshold
    double floorDb = VazirEru::Utility::LEVEL_FLOOR_DB; // level given to a silent input
    double floorLevel = VazirEru::Utility::AMP_96_DB;
    VazirEru::Smoothing::PeakFollowerWithHold follower { 44100.0, 1.5, 10.0, 50.0 };
    VazirEru::Smoothing::SmootherGeneric<double> thresholdSmoother { 20.0, 0.0 };
    VazirEru::Smoothing::SmootherGeneric<double> amountSmoother { 20.0, 0.0 };
};
