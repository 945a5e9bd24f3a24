#pragma once

#include "support/AudioTestHelpers.h"

#include <cmath>
#include <complex>

// Signals and measurements shared by the Dirt tests.
namespace dirttest
{
// Programme-like stereo material: a bass note and a chord with harmonics under a slow swell,
// and decaying noise hits every quarter second, different on each side.
inline testsupport::Block programme (int numSamples, double sampleRate, double amplitude = 0.5)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    testsupport::Block block (numSamples);
    juce::Random random (7);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        const double hit = std::exp (-30.0 * std::fmod (t, 0.25));
        const double swell = 0.6 + 0.4 * std::sin (twoPi * 0.7 * t);
        const double bass = std::sin (twoPi * 55.0 * t) + 0.3 * std::sin (twoPi * 110.0 * t);
        const double chord = std::sin (twoPi * 220.0 * t) + 0.7 * std::sin (twoPi * 277.2 * t + 0.4)
                             + 0.5 * std::sin (twoPi * 329.6 * t + 1.1);
        const double noiseL = hit * (random.nextDouble() - 0.5);
        const double noiseR = hit * (random.nextDouble() - 0.5);
        block.channel (0)[i] = amplitude * (0.35 * bass + 0.2 * swell * chord + 0.5 * noiseL);
        block.channel (1)[i] = amplitude * (0.35 * bass + 0.2 * swell * chord + 0.5 * noiseR);
    }
    return block;
}

// Magnitude of the DFT bin at freq over n samples.
inline double toneMagnitude (const double* x, int n, double freq, double sampleRate)
{
    std::complex<double> sum;
    for (int i = 0; i < n; ++i)
        sum += x[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * freq * i / sampleRate);
    return std::abs (sum) / n;
}
} // namespace dirttest
