/*
 * Degrades a stereo pair with level-following noise, two crossed feedback combs per channel and a
 * low-pass, all steered by transient amounts. The constructor sets follower times and the first
 * comb settings, initialize readies each part for the rate, and the setters map percent controls
 * onto the ranges processPair reads. Per sample, processPair takes transient amounts, updates the
 * cut-off once per updateInterval samples, steps the smoothed delays, adds noise, runs the combs
 * in series, applies the output gain and then the low-pass.
 */
#include "DSP/Format/MPEGCombFilter.h"

#include "DSP/Common/FollowerTimes.h"
#include "DSP/Common/StereoPairs.h"
#include "DSP/Common/TransientAmount.h"

#include <cmath>

namespace
{
constexpr double followerMs = 200.0;
constexpr double initialFeedback = 0.65;
constexpr double initialOutputDb = -3.0;
} // namespace

MPEGCombFilter::MPEGCombFilter()
{
    for (auto* f : { &slowFollowerL, &slowFollowerR })
        FollowerTimes::set (*f, followerMs, followerMs);
    for (auto* f : { &fastFollowerL, &fastFollowerR })
        FollowerTimes::set (*f, 0.0, followerMs);

    for (auto* line : { &combL1, &combR1, &combL2, &combR2 })
    {
        line->setDelayMs (delayMinMs);
        line->setFeedback (initialFeedback);
    }
    // -3 dB is a gain of about 0.708.
    outputVolume.gain = std::pow (10.0, initialOutputDb / 20.0);
}

void MPEGCombFilter::initialize (double sampleRate, int, int)
{
    for (auto* line : { &combL1, &combR1, &combL2, &combR2 })
        line->init (sampleRate);
    for (auto* f : { &slowFollowerL, &fastFollowerL, &slowFollowerR, &fastFollowerR })
        f->init (sampleRate);
    delaySmootherA.init (sampleRate);
    delaySmootherB.init (sampleRate);
    noise.prepare (sampleRate);
    // Keeps the last cut-off (unless a broken transient made it not finite: then the base one);
    // the coefficients follow the new rate, clamped below Nyquist.
    if (! std::isfinite (lowpass.getFreq()))
        lowpass.setFreq (lowpassBaseHz);
    lowpass.initialize (sampleRate);
    outputVolume.prepare (sampleRate, 2, unitBlockSize);
    // At 48 kHz this is 48 samples; below 1 kHz it truncates to 0, and the cut-off then updates on
    // every sample.
    updateInterval = static_cast<std::int64_t> (sampleRate * 0.001);
}

void MPEGCombFilter::setIntensity (double percent) noexcept
{
    const double x = percent / 100.0;
    intensity = x;
    setMix (50.0 * std::sqrt (x));
    // Intensity 0 gives a 20 kHz base cut-off, 0.5 gives 11 kHz, full gives 2 kHz.
    lowpassBaseHz = (1.0 - x) * (lowpassMaxHz - lowpassMinHz) + lowpassMinHz;
    // The delay range widens from 0.023 to 6 ms at intensity 0 to 6 to 12 ms at full.
    delayLowMs = delayMinMs + (delayMaxMs - delayMinMs) * x;
    delayHighMs = delayMaxMs + delayMaxMs * x;
}

void MPEGCombFilter::setNoise (double percent) noexcept
{
    const double n = percent / 100.0;
    noise.amount = std::sqrt (n);
    // Feedback runs from 0.60 at noise 0 to 0.95 at full; 50 % gives 0.775.
    const double feedback = (feedbackMinPercent + (feedbackMaxPercent - feedbackMinPercent) * n) / 100.0;
    for (auto* line : { &combL1, &combR1, &combL2, &combR2 })
        line->setFeedback (feedback);
    // Output gain falls from 0 dB to -16 dB; 50 % noise gives -8 dB.
    outputVolume.gain = std::pow (10.0, (outputZeroDb + (outputFullDb - outputZeroDb) * n) / 20.0);
}

void MPEGCombFilter::setDelaySmoothingMs (double ms) noexcept
{
    for (auto* s : { &delaySmootherA, &delaySmootherB })
    {
        s->setTimeMs (ms);
    }
}

void MPEGCombFilter::processPair (double& left, double& right) noexcept
{
    double transientL, transientR;
    StereoTransient { slowFollowerL, fastFollowerL, slowFollowerR, fastFollowerR }.amounts (left, right, 48.0, transientL, transientR);

    // Coefficients cost trigonometry, so the cut-off follows transients once a millisecond.
    if (++updateCounter >= static_cast<std::uint64_t> (updateInterval))
    {
        // With both transient amounts at 0 the cut-off stays at the base; at 1 it reaches
        // lowpassMaxHz.
        lowpass.setFreq ((lowpassMaxHz - lowpassBaseHz) * (transientL + transientR) * 0.5 + lowpassBaseHz);
        updateCounter = 0;
    }

    // The left transient sets delay A, the right one delay B, each between delayLowMs and
    // delayHighMs.
    const double targetA = delayLowMs + transientL * (delayHighMs - delayLowMs);
    const double targetB = delayLowMs + transientR * (delayHighMs - delayLowMs);

    double noiseL = 0.0, noiseR = 0.0;
    noise.next ((std::abs (left) + std::abs (right)) * 0.5, noiseL, noiseR);
    double l = left + noiseL;
    double r = right + noiseR;

    const double delayA = delaySmootherA.step (targetA);
    const double delayB = delaySmootherB.step (targetB);
    // The two channels cross their delay times between the first and second comb.
    combL1.setDelayMs (delayA);
    combR2.setDelayMs (delayA);
    combR1.setDelayMs (delayB);
    combL2.setDelayMs (delayB);

    // Each channel passes its first comb, then its second, in place.
    combL1.process (l);
    combL2.process (l);
    combR1.process (r);
    combR2.process (r);

    const double outputGain = outputVolume.nextGain();
    l *= outputGain;
    r *= outputGain;
    // The low-pass comes after the output gain, so it also smooths the comb output.
    lowpass.process (l, r);
    left = l;
    right = r;
}

void MPEGCombFilter::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples,
                       [this] (double& left, double& right) { processPair (left, right); });
}
