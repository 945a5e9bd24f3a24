#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// The framework's name for its JACK device type.
inline constexpr const char* jackTypeName = "JACK";

// The channels a side of the setup asks for, of those the device has: none without a device name;
// as many as the app asks for where the setup leaves them to the manager; else those it names.
int channelsAsked (const juce::String& deviceName, bool useDefaultChannels, const juce::BigInteger& named, int appAsks,
                   int deviceHas);

// Writes silence to the outputs of a device callback that only listens: the manager adds each
// callback's outputs to the others'.
void writeSilence (float* const* outputs, int numOutputs, int numSamples);
