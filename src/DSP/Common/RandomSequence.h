#pragma once

#include <juce_core/juce_core.h>

#include <limits>

// juce::Random's generator with its draws inline: the noise and crackle units draw two numbers per
// sample, and a call into the framework for each costs more than the arithmetic. Started from one
// value, it gives the same sequence as juce::Random started from that value.
class RandomSequence
{
public:
    // Started from a random value, as juce::Random is.
    RandomSequence() : state (juce::Random().getSeed()) {}

    void setSeed (juce::int64 newState) noexcept { state = newState; }
    juce::int64 getSeed() const noexcept { return state; }

    int nextInt() noexcept
    {
        state = static_cast<juce::int64> (((static_cast<juce::uint64> (state) * 0x5deece66dULL) + 11) & 0xffffffffffffULL);
        return static_cast<int> (state >> 16);
    }

    // In [0, 1).
    float nextFloat() noexcept
    {
        const float result = static_cast<float> (static_cast<juce::uint32> (nextInt()))
                             / (static_cast<float> (std::numeric_limits<juce::uint32>::max()) + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    // In [0, 1).
    double nextDouble() noexcept
    {
        return static_cast<juce::uint32> (nextInt()) / (std::numeric_limits<juce::uint32>::max() + 1.0);
    }

private:
    juce::int64 state;
};
