/*
 * Implements the Haas delay, the Mid/Side gain and the Mono sum. Haas and MidSide glide their
 * controls through smoothers that initialize sets up for the rate and that the constructors mark
 * unsettled. Monoizer keeps no state.
 */
#include "DSP/Width/WidthUnits.h"

#include "DSP/Common/StereoPairs.h"

#include <algorithm>

namespace
{
// A fresh smoother's first step must never count as settled.
void markUnsettled (SmootherGeneric<double>& smoother) noexcept
{
    smoother.previous = 1.0;
}
} // namespace

Haas::Haas()
{
    markUnsettled (amountSmoother);
}

void Haas::initialize (double sampleRate, int, int)
{
    amountSmoother.init (sampleRate);
    rightDelay.init (sampleRate);
}

void Haas::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples, [this] (double&, double& right) {
        // The line keeps its read position relative to its write position, so it is moved only
        // while the delay glides.
        const double delayMs = minDelayMs + sweepMs * amountSmoother.step (amount);
        if (delayMs != rightDelay.getDelayMs())
            rightDelay.setDelayMs (delayMs);
        rightDelay.process (right);
    });
}

MidSide::MidSide()
{
    markUnsettled (sideSmoother);
}

void MidSide::initialize (double sampleRate, int, int)
{
    sideSmoother.init (sampleRate);
}

void MidSide::processBuffer (double** channels, int numChannels, int numSamples)
{
    forEachStereoPair (channels, numChannels, numSamples, [this] (double& left, double& right) {
        // Only the excess over unity is smoothed, so a smoother at 0 means a gain of 1 and a
        // neutral image.
        const double k = sideSmoother.step (sideGain - 1.0);
        const double side = (left - right) / 2.0 * (k + 1.0);
        // Mid falls by the amount side rises, floored at 0. At full width k ≈ 0.995, so side is
        // scaled by about 1.995 and mid by about 0.005.
        const double mid = (left + right) / 2.0 * std::max (0.0, 1.0 - k);
        left = mid + side;
        right = mid - side;
    });
}

void Monoizer::processBuffer (double** channels, int numChannels, int numSamples)
{
    // With fewer than two channels there is nothing to average, so the block passes unchanged.
    if (numChannels < 2)
        return;
    double* left = channels[0];
    double* right = channels[1];
    for (int i = 0; i < numSamples; ++i)
        left[i] = right[i] = (left[i] + right[i]) / 2.0;
}
