#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace benchsupport
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Reports the cost of one 512-sample block at 48 kHz as percent of one core: the time spent per
// block divided by the block's duration.
inline void reportCorePercent (benchmark::State& state, int samplesPerIteration = blockSize)
{
    const double secondsPerIteration = samplesPerIteration / sampleRate;
    state.counters["core%"] = benchmark::Counter (secondsPerIteration / 100.0,
                                                  benchmark::Counter::kIsIterationInvariantRate
                                                      | benchmark::Counter::kInvert);
}

// A stereo block of noise-like programme material, refilled never: units run in place on it,
// which keeps the signal bounded for the gain stages measured here.
struct StereoBlock
{
    StereoBlock() : buffer (2, blockSize)
    {
        juce::Random random (1234);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.5 * std::sin (0.05 * i + c) + 0.1 * (random.nextDouble() - 0.5));
        original.makeCopyOf (buffer);
    }

    double** channels() { return const_cast<double**> (buffer.getArrayOfWritePointers()); }
    void restore() { buffer.makeCopyOf (original, true); }

    juce::AudioBuffer<double> buffer;
    juce::AudioBuffer<double> original;
};

// Runs a unit on a fresh copy of the test block `blocks` times, untimed: past fades and glides, or
// into a full or a decayed tail, before the measured blocks.
template <typename Unit>
void runUntimed (Unit& unit, StereoBlock& block, int blocks)
{
    for (int i = 0; i < blocks; ++i)
    {
        unit.process (block.channels(), 2, blockSize);
        block.restore();
    }
}

// Measures a unit's block process on a fresh copy of the test block each time, and reports it.
template <typename Unit>
void measureBlockProcess (benchmark::State& state, Unit& unit, StereoBlock& block)
{
    for (auto _ : state)
    {
        unit.process (block.channels(), 2, blockSize);
        block.restore();
    }
    reportCorePercent (state);
}
} // namespace benchsupport
