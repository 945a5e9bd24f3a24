#pragma once

#include "support/RealtimeGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

namespace testsupport
{
// A stereo (or mono) double block with the double** view the units take.
struct Block
{
    explicit Block (int numSamples, int numChannels = 2)
        : buffer (numChannels, numSamples)
    {
        buffer.clear();
    }

    double** channels() { return const_cast<double**> (buffer.getArrayOfWritePointers()); }
    double* channel (int c) { return buffer.getWritePointer (c); }
    int numChannels() const { return buffer.getNumChannels(); }
    int numSamples() const { return buffer.getNumSamples(); }

    void fill (double value)
    {
        for (int c = 0; c < numChannels(); ++c)
            juce::FloatVectorOperations::fill (channel (c), value, numSamples());
    }

    // Uniform noise in -amplitude..amplitude, the same sequence on every run.
    void fillNoise (double amplitude)
    {
        juce::Random generator (1);
        for (int c = 0; c < numChannels(); ++c)
            for (int i = 0; i < numSamples(); ++i)
                channel (c)[i] = (generator.nextDouble() * 2.0 - 1.0) * amplitude;
    }

    void fillSine (double freq, double sampleRate, double amplitude = 1.0, int startSample = 0)
    {
        for (int c = 0; c < numChannels(); ++c)
            for (int i = 0; i < numSamples(); ++i)
                channel (c)[i] = amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * freq
                                                        * (i + startSample) / sampleRate);
    }

    juce::AudioBuffer<double> buffer;
};

// Runs a prepared unit on the block in place, in calls of at most `chunk` samples, each call under
// the allocation guard. A one-channel block is passed as its one channel.
template <typename Unit>
void runInChunks (Unit& unit, Block& block, int chunk = 512)
{
    for (int start = 0; start < block.numSamples(); start += chunk)
    {
        double* channels[2] = { block.channel (0) + start, block.channel (block.numChannels() - 1) + start };
        RealtimeGuard guard;
        unit.process (channels, block.numChannels(), std::min (chunk, block.numSamples() - start));
    }
}

// True when an owner could call a unit's initialize directly and so skip the buffer sizing of
// prepare(). Every unit keeps it out of reach.
template <typename Unit, typename = void>
struct initializeIsPublic : std::false_type
{
};
template <typename Unit>
struct initializeIsPublic<Unit, std::void_t<decltype (std::declval<Unit&>().initialize (0.0, 0, 0))>>
    : std::true_type
{
};
template <typename... Units>
constexpr bool anyInitializeIsPublic = (initializeIsPublic<Units>::value || ...);

template <typename Sample>
bool allFinite (const juce::AudioBuffer<Sample>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

inline double rms (const double* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += x[i] * x[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

// The index of the first sample that is not zero, -1 for none.
inline int firstNonZero (const double* x, int n)
{
    for (int i = 0; i < n; ++i)
        if (x[i] != 0.0)
            return i;
    return -1;
}

// A processed block measured against a reference block of the same input, over every channel
// from sample `from` on.
struct AgainstReference
{
    double difference = 0.0; // level of (processed - reference) over the reference's level
    double level = 0.0;      // level of processed over the reference's level
    double peak = 0.0;       // largest magnitude of processed
};

inline AgainstReference measureAgainst (Block& reference, Block& processed, int from)
{
    double diff = 0.0, wet = 0.0, in = 0.0, peak = 0.0;
    for (int c = 0; c < processed.numChannels(); ++c)
        for (int i = from; i < processed.numSamples(); ++i)
        {
            const double y = processed.channel (c)[i], x = reference.channel (c)[i];
            diff += (y - x) * (y - x);
            wet += y * y;
            in += x * x;
            peak = std::max (peak, std::abs (y));
        }
    return { std::sqrt (diff / in), std::sqrt (wet / in), peak };
}
} // namespace testsupport
