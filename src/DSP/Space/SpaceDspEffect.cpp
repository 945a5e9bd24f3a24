/*
 * Runs the Space module's wet path. processBuffer cuts each block into slices no longer than the
 * side chain. Each slice is first copied to a mono detection signal, then passes through the band
 * units, the full-band unit, the shell's tone and shapeReverb, and ends scaled by the wet gain.
 * initialize sizes the side chain, and shapeReverb reads one side-chain sample per stereo pair.
 */
#include "DSP/Space/SpaceDspEffect.h"

#include "DSP/Common/BlockSlices.h"
#include "DSP/Common/StereoPairs.h"

#include <algorithm>

void SpaceDspEffect::initialize (double sampleRate, int numChannels, int blockSize)
{
    ModuleShellBase::initialize (sampleRate, numChannels, blockSize);

    preDelaySmoother.init (sampleRate);
    widthSmoother.init (sampleRate);
    ducker.init (sampleRate);
    preDelayLeft.init (sampleRate);
    preDelayRight.init (sampleRate);
    highPass.initialize (sampleRate);
    lowPass.initialize (sampleRate);
    // At least one sample, so a block size of 0 still gives forEachSlice a slice length above
    // zero.
    sideChain.assign ((size_t) std::max (1, blockSize), 0.0);
}

void SpaceDspEffect::processBuffer (double** channels, int numChannels, int numSamples)
{
    if (sideChain.empty())
    {
        // Never initialised: misuse, but keep working.
        jassertfalse;
        sideChain.resize ((size_t) std::max (1, numSamples));
    }

    forEachSlice (channels, numChannels, numSamples, (int) sideChain.size(),
                  [this] (double** slice, int usedChannels, int n) { processSlice (slice, usedChannels, n); });
}

void SpaceDspEffect::processSlice (double** channels, int numChannels, int numSamples)
{
    const double* left = channels[0];
    const double* right = channels[numChannels > 1 ? 1 : 0];
    for (int i = 0; i < numSamples; ++i)
        sideChain[(size_t) i] = (left[i] + right[i]) * 0.5;

    processBands (channels, numChannels, numSamples);
    fullBandUnit.process (channels, numChannels, numSamples);
    tone.process (channels, numChannels, numSamples);
    shapeReverb (channels, numChannels, numSamples);
    applyWetGain (channels, numChannels, numSamples);
}

void SpaceDspEffect::shapeReverb (double** channels, int numChannels, int numSamples) noexcept
{
    const double* detection = sideChain.data();
    forEachStereoPair (channels, numChannels, numSamples,
                       [this, &detection] (double& left, double& right)
                       {
                           // Width 1 leaves the pair as it is and width 0 gives both channels
                           // their mean. For example, w = 0.5 with left 1 and right 0 gives mid
                           // 0.25, left 0.75 and right 0.25.
                           const double w = widthSmoother.step (stereoWidth);
                           const double mid = (left + right) * 0.5 * (1.0 - w);
                           left = left * w + mid;
                           right = right * w + mid;

                           ducker.process (left, right, *detection++);

                           // A line keeps its read position relative to its write position, so
                           // both are moved only while the predelay glides.
                           const double delayMs = preDelaySmoother.step (preDelayMs);
                           if (delayMs != preDelayLeft.getDelayMs())
                           {
                               preDelayLeft.setDelayMs (delayMs);
                               preDelayRight.setDelayMs (delayMs);
                           }
                           preDelayLeft.process (left);
                           preDelayRight.process (right);

                           highPass.process (left, right);
                           lowPass.process (left, right);
                       });
}
