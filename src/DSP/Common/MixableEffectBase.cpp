#include "DSP/Common/MixableEffectBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

float blockPeak (const double* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0.0f;

    // The swing below zero counts as much as the one above: a block peaking at -1 is at 0 dBFS.
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    return static_cast<float> (std::max (range.getEnd(), -range.getStart()));
}

bool blockIsFinite (const double* const* channels, int numChannels, int numSamples) noexcept
{
    // A sum is finite only when every term is (or when terms near the largest double add up
    // past it, which no real signal comes near). Four pairs of lanes, each one register wide,
    // keep the additions from waiting on each other.
    using Pair = double __attribute__ ((vector_size (2 * sizeof (double))));
    Pair sums[4] {};
    double rest = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        const double* x = channels[c];
        int i = 0;
        for (; i + 8 <= numSamples; i += 8)
            for (int k = 0; k < 4; ++k)
            {
                Pair v;
                std::memcpy (&v, x + i + 2 * k, sizeof v);
                sums[k] += v;
            }
        for (; i < numSamples; ++i)
            rest += x[i];
    }
    const Pair total = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    return std::isfinite (total[0] + total[1] + rest);
}

void MixableEffectBase::setIsPowered (bool on)
{
    isPowered = on;
    retargetLevel();
}

void MixableEffectBase::setMix (double percent)
{
    mixPercent = percent;
    retargetLevel();
}

void MixableEffectBase::processBufferDry (double**, int, int) {}

void MixableEffectBase::retargetLevel()
{
    jassert (mixPercent >= 0.0 && mixPercent <= 100.0);
    const double gain = isPowered ? mixPercent / 100.0 : 0.0;
    levelDb.setTargetValue (juce::Decibels::gainToDecibels (gain, floorDb));
}

void MixableEffectBase::prepare (double sampleRate, int numChannels, int blockSize)
{
    lastPrepareRate = sampleRate;
    lastPrepareChannels = numChannels;
    lastPrepareBlockSize = blockSize;
    levelDb.reset (sampleRate, rampSeconds);
    allocateBlockBuffers (numChannels, blockSize);
    initialize (sampleRate, numChannels, blockSize);
}

void MixableEffectBase::clearState()
{
    if (lastPrepareRate > 0.0)
        prepare (lastPrepareRate, lastPrepareChannels, lastPrepareBlockSize);
}

void MixableEffectBase::allocateBlockBuffers (int numChannels, int blockSize)
{
    maxChannels = std::max (2, numChannels);
    maxBlockSize = std::max (1, blockSize);
    // Each slice narrows the dry copy without freeing it; a later call for the same size takes
    // that storage back instead of allocating again.
    dryBuffer.setSize (maxChannels, maxBlockSize, false, true, true);
    dryGains.assign (static_cast<size_t> (maxBlockSize), 0.0);
    wetGains.assign (static_cast<size_t> (maxBlockSize), 0.0);
}

bool MixableEffectBase::isSettledOff() const noexcept
{
    return (! isPowered || mixPercent == 0.0) && levelDb.getCurrentValue() == floorDb;
}

bool MixableEffectBase::isFullyWet() const noexcept
{
    return mixPercent * (isPowered ? 1.0 : 0.0) == 100.0
           && levelDb.getCurrentValue() == 0.0
           && ! levelDb.isSmoothing();
}

void MixableEffectBase::process (double** channels, int numChannels, int numSamples)
{
    const int right = numChannels > 1 ? 1 : 0;

    if (meteringOn)
    {
        const float peakL = blockPeak (channels[0], numSamples);
        inL = peakL;
        inR = right == 0 ? peakL : blockPeak (channels[right], numSamples);
    }

    if (isSettledOff())
    {
        processBufferDry (channels, numChannels, numSamples);
    }
    else if (maxBlockSize == 0)
    {
        // Never prepared: size for this block once, so the unit still works.
        jassertfalse;
        allocateBlockBuffers (numChannels, numSamples);
        processSlice (channels, numChannels, numSamples);
    }
    else
    {
        // A unit processes at most one stereo pair; further channels pass untouched.
        double* slice[2] = {};
        const int sliceChannels = std::min ({ numChannels, maxChannels, 2 });
        jassert (numChannels <= sliceChannels);

        for (int start = 0; start < numSamples; start += maxBlockSize)
        {
            for (int c = 0; c < sliceChannels; ++c)
                slice[c] = channels[c] + start;
            processSlice (slice, sliceChannels, std::min (maxBlockSize, numSamples - start));
        }
    }

    if (meteringOn)
    {
        const float peakL = blockPeak (channels[0], numSamples);
        outL = peakL;
        outR = right == 0 ? peakL : blockPeak (channels[right], numSamples);
    }
}

void MixableEffectBase::processSlice (double** channels, int numChannels, int numSamples)
{
    const bool fullyWet = isFullyWet();

    // No reallocation: the buffers were sized for the largest slice when the unit was prepared.
    dryBuffer.setSize (std::max (numChannels, 1), numSamples, false, false, true);

    int i = 0;
    for (; i < numSamples && levelDb.isSmoothing(); ++i)
    {
        const double wet = juce::Decibels::decibelsToGain (levelDb.getNextValue(), floorDb);
        wetGains[(size_t) i] = wet;
        dryGains[(size_t) i] = 1.0 - wet;
    }
    // Fully wet, the gains would all be 1 and 0 and go unused.
    if (i < numSamples && ! fullyWet)
    {
        const double wet = juce::Decibels::decibelsToGain (levelDb.getTargetValue(), floorDb);
        juce::FloatVectorOperations::fill (wetGains.data() + i, wet, numSamples - i);
        juce::FloatVectorOperations::fill (dryGains.data() + i, 1.0 - wet, numSamples - i);
    }

    if (! fullyWet)
        for (int c = 0; c < numChannels; ++c)
            dryBuffer.copyFrom (c, 0, channels[c], numSamples);

    processBuffer (channels, numChannels, numSamples);

    if (fullyWet)
        return;

    jassert ((int) wetGains.size() >= numSamples && (int) dryGains.size() >= numSamples);
    auto** dry = const_cast<double**> (dryBuffer.getArrayOfWritePointers());
    processBufferDry (dry, numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        juce::FloatVectorOperations::multiply (channels[c], wetGains.data(), numSamples);
        juce::FloatVectorOperations::multiply (dry[c], dryGains.data(), numSamples);
        juce::FloatVectorOperations::add (channels[c], dry[c], numSamples);
    }
}
