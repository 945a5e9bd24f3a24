#include "DSP/Format/SampleAndHoldContinuous.h"

#include <cmath>

void SampleAndHoldContinuous::initialize (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    ratio = sampleRate / rateHz;
    // A held value that is not finite would be held for good.
    if (! std::isfinite (held + previous))
        held = previous = 0.0;
    noise.restartIfNotFinite();
}

void SampleAndHoldContinuous::setRateHz (double hz) noexcept
{
    rateHz = hz;
    ratio = sampleRate / rateHz;
}

void SampleAndHoldContinuous::processBuffer (double** channels, int numChannels, int numSamples)
{
    jassert (numChannels == 1);
    juce::ignoreUnused (numChannels);
    double* x = channels[0];
    for (int i = 0; i < numSamples; ++i)
        processSample (x[i]);
}

void SampleAndHoldContinuous::processSample (double& sample) noexcept
{
    // Without a hold period (rate 0) there is nothing to hold, and the retake loop below would
    // never end: the input passes.
    if (! (ratio > 0.0))
        return;

    const double x = sample;
    double f = 0.0, unusedRight = 0.0;
    noise.next ((std::abs (x) + std::abs (x)) * 0.5, f, unusedRight);

    const double shaped = x + 2.0 * (1.0 - rateHz / sampleRate) * (f + x) * noiseMix * x;

    // A new value is taken once the count passes the whole part of the period; the fractional
    // part sets how much of the previous input it carries.
    const double whole = std::trunc (ratio);
    if (phase > whole)
    {
        while (phase > ratio)
            phase -= ratio;
        const double frac = ratio - whole;
        held = frac * previous + (1.0 - frac) * shaped;
    }

    phase += 1.0;
    previous = shaped;

    sample = glide * (held + (phase / ratio) * (shaped - held)) + (1.0 - glide) * held;
}
