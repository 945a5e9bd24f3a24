/*
 * Runs the Width module. On the wet path, each slice has its bass band moved into bassBuffer, is
 * width-processed in bands and full band, gets the bass back as mono, and then goes through
 * balance, tone and wet gain. The dry path runs through the same two splitters before the dry
 * gain. initialize sizes bassBuffer, and that size caps the slice length.
 */
#include "DSP/Width/WidthDspEffect.h"

#include "DSP/Common/BlockSlices.h"

#include <algorithm>

void WidthDspEffect::setIsPowered (bool on)
{
    ModuleShellBase::setIsPowered (on);
    // Like the band splitter's, the bass split's alignment on the dry path fades with the module.
    bassSplitter.setIsPowered (on);
}

void WidthDspEffect::initialize (double sampleRate, int numChannels, int blockSize)
{
    ModuleShellBase::initialize (sampleRate, numChannels, blockSize);

    // The bass band is held for one unit block at a time; longer blocks are processed in slices.
    bassSplitter.prepare (sampleRate, 2, unitBlockSize);
    // Two channels even for a mono module, because addMonoBass reads and writes channels 0 and 1
    // of it.
    bassBuffer.setSize (2, unitBlockSize, false, true, true);
    balancePanner.prepare (sampleRate, numChannels, blockSize);
}

void WidthDspEffect::processBuffer (double** channels, int numChannels, int numSamples)
{
    if (bassBuffer.getNumSamples() == 0)
    {
        // Never initialised: misuse, but keep working.
        jassertfalse;
        // Sized to the current block, so this slice and later ones up to that length still run.
        bassBuffer.setSize (2, std::max (1, numSamples));
    }

    forEachSlice (channels, numChannels, numSamples, bassBuffer.getNumSamples(),
                  [this] (double** slice, int usedChannels, int n) { processSlice (slice, usedChannels, n); });
}

void WidthDspEffect::processSlice (double** channels, int numChannels, int numSamples)
{
    // The bass leaves before the width units, so they never widen it. It returns before the
    // balance panner, so the balance acts on it too.
    bassSplitter.takeOutLowBand (channels, numChannels, numSamples, bassBuffer);
    processBands (channels, numChannels, numSamples);
    fullBandUnit.process (channels, numChannels, numSamples);
    addMonoBass (channels, numChannels, numSamples);
    balancePanner.process (channels, numChannels, numSamples);
    tone.process (channels, numChannels, numSamples);
    applyWetGain (channels, numChannels, numSamples);
}

void WidthDspEffect::addMonoBass (double** channels, int numChannels, int numSamples) noexcept
{
    double* left = bassBuffer.getWritePointer (0);
    double* right = bassBuffer.getWritePointer (1);
    for (int i = 0; i < numSamples; ++i)
        left[i] = right[i] = (left[i] + right[i]) / 2.0;

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::add (channels[c], bassBuffer.getReadPointer (c), numSamples);
}

void WidthDspEffect::processBufferDry (double** channels, int numChannels, int numSamples)
{
    splitter.process (channels, numChannels, numSamples);
    bassSplitter.process (channels, numChannels, numSamples);
    applyDryGain (channels, numChannels, numSamples);
}
