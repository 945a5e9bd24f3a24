/*
 * Counts the channels a side of the audio setup asks of a device, and silences the outputs of a
 * callback that only listens.
 */
#include "App/System/DeviceChannels.h"

#include <algorithm>

int channelsAsked (const juce::String& deviceName, bool useDefaultChannels, const juce::BigInteger& named, int appAsks,
                   int deviceHas)
{
    if (deviceName.isEmpty())
        return 0;
    if (useDefaultChannels)
        return std::min (appAsks, deviceHas);

    int asked = 0;
    // Named bits at or past deviceHas are not counted: bits 0 and 5 set on a two-channel device
    // give 1.
    for (int channel = 0; channel < deviceHas; ++channel)
        asked += named[channel] ? 1 : 0;
    return asked;
}

void writeSilence (float* const* outputs, int numOutputs, int numSamples)
{
    for (int channel = 0; channel < numOutputs; ++channel)
        if (outputs[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputs[channel], numSamples);
}
