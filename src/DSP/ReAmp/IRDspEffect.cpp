#include "DSP/ReAmp/IRDspEffect.h"

#include "DSP/Common/BlockSlices.h"

#include <algorithm>

IRDspEffect::IRDspEffect()
{
    for (int m = 0; m < SpeakerResponseTable::numModes; ++m)
    {
        responses[(size_t) m][0] = SpeakerResponses::find (SpeakerResponseTable::byMode[m].small);
        responses[(size_t) m][1] = SpeakerResponses::find (SpeakerResponseTable::byMode[m].large);
        jassert (responses[(size_t) m][0].isValid() && responses[(size_t) m][1].isValid());
    }
}

void IRDspEffect::setIsPowered (bool on)
{
    ModuleShellBase::setIsPowered (on);
    // Like the band splitter's, the bass split's alignment on the dry path fades with the module.
    bassSplitter.setIsPowered (on);
}

void IRDspEffect::setMode (int newMode)
{
    if ((unsigned) newMode >= (unsigned) SpeakerResponseTable::numModes)
        return;
    mode = newMode;
    const auto& pair = responses[(size_t) newMode];
    irMixer.loadResponses (pair[0], pair[1]);
}

void IRDspEffect::initialize (double sampleRate, int numChannels, int blockSize)
{
    ModuleShellBase::initialize (sampleRate, numChannels, blockSize);

    // The bass band is held for one unit block at a time; longer blocks are processed in slices,
    // so the stages after the split never see more. Above 8192 samples the framework's FFT would
    // take its scratch space from the heap inside the convolutions.
    bassSplitter.prepare (sampleRate, 2, unitBlockSize);
    bassBuffer.setSize (2, unitBlockSize, false, true, true);
    const int sliceSize = std::clamp (blockSize, 1, unitBlockSize);
    irMixer.prepare (sampleRate, numChannels, sliceSize);
    phoneDist.prepare (sampleRate, numChannels, sliceSize);
    micMixer.prepare (sampleRate, numChannels, sliceSize);
}

void IRDspEffect::processBuffer (double** channels, int numChannels, int numSamples)
{
    if (bassBuffer.getNumSamples() == 0)
    {
        // Never initialised: misuse, but keep working.
        jassertfalse;
        bassBuffer.setSize (2, std::max (1, numSamples));
    }

    forEachSlice (channels, numChannels, numSamples, bassBuffer.getNumSamples(),
                  [this] (double** slice, int usedChannels, int n) { processSlice (slice, usedChannels, n); });
}

void IRDspEffect::processSlice (double** channels, int numChannels, int numSamples)
{
    bassSplitter.takeOutLowBand (channels, numChannels, numSamples, bassBuffer);
    phoneDist.process (channels, numChannels, numSamples);
    processBands (channels, numChannels, numSamples);
    fullBandUnit.process (channels, numChannels, numSamples);
    irMixer.process (channels, numChannels, numSamples);
    micMixer.process (channels, numChannels, numSamples);
    tone.process (channels, numChannels, numSamples);

    // The bass has skipped drive, age, speaker, microphones and tone; the output gain and the
    // module's mix apply to it.
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::add (channels[c], bassBuffer.getReadPointer (c), numSamples);
    applyWetGain (channels, numChannels, numSamples);
}

void IRDspEffect::processBufferDry (double** channels, int numChannels, int numSamples)
{
    splitter.process (channels, numChannels, numSamples);
    bassSplitter.process (channels, numChannels, numSamples);
    applyDryGain (channels, numChannels, numSamples);
}
