#pragma once

#include <juce_core/juce_core.h>

#include <utility>

namespace testsupport
{
// Stereo pink noise from a fixed starting value, the same on every run: each side its own pink noise (Kellet's
// filter on white noise) plus a share of a third one common to both. The render table and the
// rack's benchmarks play it.
class StereoPinkNoise
{
public:
    explicit StereoPinkNoise (juce::int64 start) : random (start) {}

    // The next pair, left and right.
    std::pair<double, double> next()
    {
        const double shared = pink (state[2]);
        const double left = 0.8 * pink (state[0]) + 0.5 * shared;
        const double right = 0.8 * pink (state[1]) + 0.5 * shared;
        return { left, right };
    }

private:
    double pink (double* b)
    {
        const double white = random.nextDouble() * 2.0 - 1.0;
        b[0] = 0.99886 * b[0] + white * 0.0555179;
        b[1] = 0.99332 * b[1] + white * 0.0750759;
        b[2] = 0.96900 * b[2] + white * 0.1538520;
        b[3] = 0.86650 * b[3] + white * 0.3104856;
        b[4] = 0.55000 * b[4] + white * 0.5329522;
        b[5] = -0.7616 * b[5] - white * 0.0168980;
        const double out = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
        b[6] = white * 0.115926;
        return out * 0.07;
    }

    juce::Random random;
    double state[3][7] = {};
};
} // namespace testsupport
