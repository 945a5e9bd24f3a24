#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

// A float written by one thread and read by others with no ordering against anything else: a
// relaxed atomic, so a reader sees a whole value, never a torn or cached one.
class RelaxedFloat
{
public:
    RelaxedFloat() = default;
    explicit RelaxedFloat (float initial) noexcept : value (initial) {}

    RelaxedFloat& operator= (float v) noexcept
    {
        value.store (v, std::memory_order_relaxed);
        return *this;
    }

    operator float() const noexcept { return value.load (std::memory_order_relaxed); }

private:
    std::atomic<float> value { 0.0f };
};

// Block peak levels of one unit, written by the audio thread and read by the meters on the
// message thread: a stale value only affects the display.
struct MeterSource
{
    RelaxedFloat inL;
    RelaxedFloat inR;
    RelaxedFloat outL;
    RelaxedFloat outR;
};

// Base of every audio unit, module and of the processor: a click-free power switch and wet/dry
// mix through one level ramp in decibels, a dry path mixed back in, and optional block meters.
class MixableEffectBase : public MeterSource
{
public:
    static constexpr double floorDb = -100.0;
    static constexpr double rampSeconds = 0.035;
    // The block size owners prepare their inner units for; longer blocks are processed in slices.
    static constexpr int unitBlockSize = 4096;

    MixableEffectBase() = default;
    MixableEffectBase (const MixableEffectBase&) = delete;
    MixableEffectBase& operator= (const MixableEffectBase&) = delete;

    virtual void setIsPowered (bool on);
    virtual void processBuffer (double** channels, int numChannels, int numSamples) = 0;
    virtual void processBufferDry (double** channels, int numChannels, int numSamples);

    void setMix (double percent);

    // What every owner does when the sample rate is known: reset the level ramp to 35 ms, size
    // the block buffers for the largest block it will pass, then initialise the unit. Called
    // again with the same arguments it reuses every buffer, allocating nothing.
    void prepare (double sampleRate, int numChannels, int maxBlockSize);

    // Audio thread: drops every signal the unit holds (delay lines, filter memories, tails) as
    // prepare does, with the arguments of its last call, and keeps the settings; allocates
    // nothing. For a unit whose output has gone bad. Does nothing before the first prepare.
    void clearState();

    // Sizes the dry copy and the gain vectors; process() never allocates after this. Larger
    // blocks are processed in slices of this size.
    void allocateBlockBuffers (int numChannels, int maxBlockSize);

    // Runs one block: meters, dry copy, wet path, dry path, per-sample mix.
    void process (double** channels, int numChannels, int numSamples);

    bool getIsPowered() const noexcept { return isPowered; }
    double getMix() const noexcept { return mixPercent; }
    double getCurrentLevelDb() const noexcept { return levelDb.getCurrentValue(); }
    // The level ramp in dB, to read; setIsPowered, setMix and prepare are what move it.
    const auto& getLevelRamp() const noexcept { return levelDb; }
    // The dry copy of the last slice that needed one.
    const juce::AudioBuffer<double>& getDryBuffer() const noexcept { return dryBuffer; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    // Off (or at mix 0) with the level ramp at its floor: only the dry path runs.
    bool isSettledOff() const noexcept;

    bool meteringOn = false;

protected:
    // Reached only through prepare(), so no owner can skip the buffer sizing and leave process()
    // to allocate on the audio thread.
    virtual void initialize (double sampleRate, int numChannels, int blockSize) = 0;

    bool isPowered = true;
    double mixPercent = 100.0;
    std::vector<double> dryGains;
    std::vector<double> wetGains;

private:
    void retargetLevel();
    void processSlice (double** channels, int numChannels, int numSamples);
    bool isFullyWet() const noexcept;

    juce::AudioBuffer<double> dryBuffer;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> levelDb { 0.0 };
    int maxBlockSize = 0;
    int maxChannels = 0;
    // The arguments of the last prepare, for clearState.
    double lastPrepareRate = 0.0;
    int lastPrepareChannels = 0;
    int lastPrepareBlockSize = 0;
};

// Largest magnitude of the first n samples, 0 for an empty range.
float blockPeak (const double* samples, int numSamples) noexcept;

// False when any of the first n samples of any channel is not finite: one running sum per
// block, cheap enough to run after every module.
bool blockIsFinite (const double* const* channels, int numChannels, int numSamples) noexcept;
