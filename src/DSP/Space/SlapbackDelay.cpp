/*
 * Runs a stereo slapback: two delay lines whose times glide toward targets set from intensity and
 * spread, then a shared shelf, a soft clip and a panner. setIntensity and setSpread both recompute
 * every target through update. initialize sets the lines' rate and the glide length, so it comes
 * before processing.
 */
#include "DSP/Space/SlapbackDelay.h"

#include "DSP/Common/StereoPairs.h"

#include <algorithm>
#include <cmath>

void SlapbackDelay::setIntensity (double percent) noexcept
{
    intensity = percent;
    update();
}

void SlapbackDelay::setSpread (double percent) noexcept
{
    spread = percent;
    update();
}

void SlapbackDelay::setFeedback (double gain) noexcept
{
    delayLeft.setFeedback (gain);
    delayRight.setFeedback (gain);
}

void SlapbackDelay::update() noexcept
{
    // Intensity 0 gives minDelayMs and 100 gives maxDelayMs, linearly between.
    const double leftMs = minDelayMs + (maxDelayMs - minDelayMs) * intensity / 100.0;
    // The pan falls from panBelowIntensity to 0 as intensity rises to it, and stays 0 above it,
    // never negative.
    panner.setPanPct (panBelowIntensity - std::min (panBelowIntensity, intensity));
    // An unchanged target leaves a glide in progress alone.
    delayLeftMs.setTargetValue (leftMs);
    // The right delay is the left one stretched by up to maxSpreadShare of itself: spread 50 adds
    // half of that share.
    delayRightMs.setTargetValue (leftMs + maxSpreadShare * leftMs * spread / 100.0);
}

void SlapbackDelay::initialize (double sampleRate, int numChannels, int blockSize)
{
    delayLeft.init (sampleRate);
    delayRight.init (sampleRate);
    shelf.initialize (sampleRate);
    delayLeftMs.reset (sampleRate, delayRampSeconds);
    delayRightMs.reset (sampleRate, delayRampSeconds);
    panner.prepare (sampleRate, numChannels, blockSize);
}

void SlapbackDelay::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples,
                       [this] (double& left, double& right)
                       {
                           // A line keeps its read position relative to its write position, so it
                           // is moved only when its time does.
                           const double leftMs = delayLeftMs.getNextValue();
                           const double rightMs = delayRightMs.getNextValue();
                           if (leftMs != delayLeft.getDelayMs())
                               delayLeft.setDelayMs (leftMs);
                           if (rightMs != delayRight.getDelayMs())
                               delayRight.setDelayMs (rightMs);

                           delayLeft.process (left);
                           delayRight.process (right);
                           shelf.process (left, right);
                           // Near unity for small signals; the output stays within -2 and 2.
                           left = 2.0 * std::tanh (0.5 * left);
                           right = 2.0 * std::tanh (0.5 * right);
                       });

    panner.process (channels, numChannels, numSamples);
}
