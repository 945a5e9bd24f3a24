/*
 * Drives each stereo pair through a pre-emphasis of two shelves and a peak, then through a
 * saturation gain detected from the pair's mean magnitude, then through post-filters that undo the
 * emphasis. setIntensity maps the drive percent to the stage's mix, the saturator's amount and its
 * blend. initialize sets the filters' and smoothers' rate.
 */
#include "DSP/ReAmp/PhoneDist.h"

#include "DSP/Common/SaturationStage.h"
#include "DSP/Common/StereoPairs.h"

#include <cmath>

PhoneDist::PhoneDist()
{
    // The loss rises at once and falls over 2 ms on the slower loss law.
    auto& follower = saturator.lossFollower;
    follower.mode = 0;
    follower.attackMs = 0.0;
    follower.releaseMs = lossReleaseMs;
    follower.state = 1.0;
    follower.k = VazirEru::Smoothing::lossTimeConstant;
    // Initialised now at the follower's current rate, and again at the real rate in initialize.
    follower.init (follower.sampleRate);
}

void PhoneDist::initialize (double sampleRate, int, int)
{
    for (auto* filter : { &preLowShelf, &prePeak, &preHighShelf, &postHighShelf, &postLowShelf, &postPeak })
        filter->initialize (sampleRate);
    saturator.lossFollower.init (sampleRate);
    saturator.driveSmoother.init (sampleRate);
    saturator.mixSmoother.init (sampleRate);
}

void PhoneDist::setIntensity (double drivePercent)
{
    // Drive 50: mix 100 * 0.5^0.3 ≈ 81 %, amount 47.5, blend sqrt (0.475) ≈ 0.69.
    setMix (100.0 * std::pow (drivePercent / 100.0, 0.3));
    saturator.drivePercent = 0.95 * drivePercent;
    saturator.stageMix = std::sqrt (0.95 * drivePercent / 100.0);
}

void PhoneDist::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
        preLowShelf.process (left, right);
        prePeak.process (left, right);
        preHighShelf.process (left, right);

        // One detector value from both magnitudes gives both channels the same gain, so their
        // balance stays.
        SaturationStage::process (saturator, (std::abs (left) + std::abs (right)) / 2.0, left, right);

        postHighShelf.process (left, right);
        postLowShelf.process (left, right);
        postPeak.process (left, right);
    });
}
