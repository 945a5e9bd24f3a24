/*
 * Runs the Fuzz unit one stereo pair at a time. The smoothed drive sets a pre-gain. Each channel
 * is offset by its own envelope and divided by its followed clipper ratio. The result is blended
 * with the dry sample, DC-blocked and scaled by the output volume. The envelope followers keep
 * fixed-rate coefficients, while the smoother and ratio followers are re-initialised at the device
 * rate.
 */
#include "DSP/Dirt/FuzzPedal.h"

#include "DSP/Common/StereoPairs.h"

#include <cmath>

FuzzPedal::FuzzPedal()
{
    // Both ratio followers start at the fixed envelope rate; initialize re-inits them at the
    // device rate.
    for (auto* f : { &ratioFollowerL, &ratioFollowerR })
        f->init (envelopeRate);
    for (auto* f : { &envFollowerL, &envFollowerR })
    {
        f->attackMs = f->releaseMs = envelopeMs;
        f->init (envelopeRate);
    }
    driveSmoother.init (44100.0);
}

void FuzzPedal::initialize (double sampleRate, int, int)
{
    driveSmoother.init (sampleRate);
    ratioFollowerL.init (sampleRate);
    ratioFollowerR.init (sampleRate);
    // The envelopes keep their fixed-rate coefficients.
    envFollowerL.restartIfNotFinite();
    envFollowerR.restartIfNotFinite();
    dcBlocker.initialize (sampleRate);
    outputVolume.prepare (sampleRate, 2, unitBlockSize);
}

void FuzzPedal::setReleaseShare (double share) noexcept
{
    // The share scales the largest time linearly, so a share of 0.5 gives a release of 1.5 ms.
    FollowerTimes::setRelease (ratioFollowerL, maxFollowerMs * share);
    FollowerTimes::setRelease (ratioFollowerR, maxFollowerMs * share);
}

void FuzzPedal::setAttackShare (double share) noexcept
{
    FollowerTimes::setAttack (ratioFollowerL, maxFollowerMs * share);
    FollowerTimes::setAttack (ratioFollowerR, maxFollowerMs * share);
}

double FuzzPedal::clip (double b, double p) noexcept
{
    if (b >= 1.0)
        return 1.0;
    if (b <= -1.0)
        return -1.0;
    // With p = 3 and b = 0.5 this gives (0.5 - 0.125 / 3) * 1.5 = 0.6875. At b = 1 the formula
    // gives exactly 1, so it meets the hard limit without a step.
    return (b - std::pow (b, p) / p) * p / (p - 1.0);
}

// Returns the offset signal divided by the followed clipper ratio.
double FuzzPedal::shapeChannel (double a, PeakFollower& envelope, PeakFollower& ratio) const noexcept
{
    double e = std::abs (a);
    envelope.process (e);
    const double b = a + e * bias;

    // At b = 0 the ratio is 0 / 0: take it as 1.
    double q = std::abs (b / clip (b, exponent));
    if (std::isnan (q))
        q = 1.0;
    double followed = q;
    ratio.process (followed);
    return b / followed;
}

void FuzzPedal::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
        const double sm = driveSmoother.step (drive);
        // A smoothed drive of 0 gives a gain of 1; full drive gives 10^(56/20), about 631.
        const double g1 = std::pow (10.0f, static_cast<float> (sm) * (float) preGainDb * 0.05f);

        const double shapedL = shapeChannel (left * g1, envFollowerL, ratioFollowerL);
        const double shapedR = shapeChannel (right * g1, envFollowerR, ratioFollowerR);

        // The wet share rises quickly: at drive 0.5, w = 0.5^0.3 is about 0.81.
        const double w = std::pow (sm, 0.3);
        // The trim falls to -20 dB, a factor of 0.1, at full drive, offsetting part of the
        // pre-gain.
        const double g2 = std::pow (10.0f, static_cast<float> (sm) * (float) trimDb * 0.05f);

        double yL = left * (1.0 - w) + shapedL * g2 * w;
        double yR = right * (1.0 - w) + shapedR * g2 * w;
        // Runs after the blend, so it removes the offset that the bias term leaves in the wet
        // part.
        dcBlocker.process (yL, yR);

        const double out = outputVolume.nextGain();
        left = yL * out;
        right = yR * out;
    });
}
