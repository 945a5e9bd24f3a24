/*
 * Processes each stereo pair in four steps. It measures each channel's transient amount, drives
 * the clipped-polynomial stage with the mean absolute level of both channels, folds each channel's
 * negative samples, then blocks DC and applies make-up gain. The constructor fixes the follower
 * times and sets the stage's loss follower at a fixed rate. initialize re-inits only the fold and
 * transient followers, the filter and the volume.
 */
#include "DSP/Dirt/Rectify.h"

#include "DSP/Common/SaturationStage.h"
#include "DSP/Common/StereoPairs.h"
#include "DSP/Common/TransientAmount.h"

#include <algorithm>
#include <cmath>

namespace
{
// Transients are measured in units of 36 dB of the fast follower's lead.
constexpr double transientRangeDb = 36.0;

// Folds a negative sample up by the follower's rise, less so on a transient (d towards 1).
double fold (double y, double d, PeakFollower& follower) noexcept
{
    // For a negative y the result is y * (d - v * (1 - d)), with v as the follower leaves it. When
    // d = 0 and v = 1 the sample is fully flipped to -y; when d = 1 it is unchanged; when d = 0
    // and v = 0 it is 0.
    if (y >= 0.0)
    {
        // Positive samples drive the follower's input to -4, far below the 1 that negative samples
        // give. The follower must therefore rise again on each negative half-wave at the fold
        // attack time.
        double low = -4.0;
        follower.process (low);
        return y;
    }
    double v = 1.0;
    follower.process (v);
    return d * y - y * v * (1.0 - d);
}
} // namespace

Rectify::Rectify()
{
    // The slow followers attack and release in 50 ms, while the fast ones attack instantly; their
    // difference feeds the transient amount.
    for (auto* f : { &slowFollowerL, &slowFollowerR })
        FollowerTimes::set (*f, transientMs, transientMs);
    for (auto* f : { &fastFollowerL, &fastFollowerR })
        FollowerTimes::set (*f, 0.0, transientMs);
    // Zero times until setSmoothing and setDynamics set them from the module's controls.
    for (auto* f : { &foldFollowerL, &foldFollowerR })
        FollowerTimes::set (*f, 0.0, 0.0);

    // The stage's follower and smoothers keep the coefficients of stageRate from here on.
    saturator.type = Saturator::clippedPolynomial;
    auto& loss = saturator.lossFollower;
    loss.k = VazirEru::Smoothing::lossTimeConstant;
    loss.sampleRate = stageRate;
    FollowerTimes::set (loss, 0.0, 10.0);
}

void Rectify::initialize (double sampleRate, int, int)
{
    makeupVolume.prepare (sampleRate, 2, unitBlockSize);
    dcBlocker.initialize (sampleRate);
    for (auto* f : { &foldFollowerL, &foldFollowerR, &slowFollowerL, &fastFollowerL, &slowFollowerR,
                     &fastFollowerR })
        f->init (sampleRate);
    saturator.lossFollower.restartIfNotFinite();
}

void Rectify::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
        double dL, dR;
        StereoTransient { slowFollowerL, fastFollowerL, slowFollowerR, fastFollowerR }.amounts (left, right, transientRangeDb, dL, dR);

        // Both channels share one drive level, so the stage's gain change is the same on both
        // sides.
        SaturationStage::process (saturator, (std::abs (left) + std::abs (right)) * 0.5, left, right);

        left = fold (left, dL, foldFollowerL);
        right = fold (right, dR, foldFollowerR);
        dcBlocker.process (left, right);

        const double mk = makeupVolume.nextGain();
        left *= mk;
        right *= mk;
    });
}
