/*
 * Counts the channels one side of a device setup asks for, and takes and compares a snapshot of
 * the manager's open device: its address, its type, its device names, whether each side's channels
 * are left to the manager, and, for the app's JACK device, how many times it has opened.
 */
#include "App/Device/DeviceChannels.h"

#include "App/Jack/JackAudioDevice.h"

#include <algorithm>

int channelsAsked (const juce::String& deviceName, bool useDefaultChannels, const juce::BigInteger& named, int appAsks,
                   int deviceHas)
{
    if (deviceName.isEmpty())
        return 0;
    if (useDefaultChannels)
        return std::min (appAsks, deviceHas);

    int asked = 0;
    // Only bits below deviceHas count: with bits 0, 1 and 5 named and deviceHas 4, the result is
    // 2.
    for (int channel = 0; channel < deviceHas; ++channel)
        asked += named[channel] ? 1 : 0;
    return asked;
}

DeviceIdentity DeviceIdentity::of (const juce::AudioDeviceManager& manager)
{
    const auto setup = manager.getAudioDeviceSetup();
    auto* device = manager.getCurrentAudioDevice();
    const auto* jackDevice = dynamic_cast<const JackAudioDevice*> (device);
    return { device, manager.getCurrentAudioDeviceType(), setup.inputDeviceName, setup.outputDeviceName,
             setup.useDefaultInputChannels, setup.useDefaultOutputChannels, jackDevice != nullptr ? jackDevice->opensSoFar() : 0 };
}

bool DeviceIdentity::operator== (const DeviceIdentity& other) const
{
    return device == other.device && type == other.type && input == other.input && output == other.output
           && defaultInputs == other.defaultInputs && defaultOutputs == other.defaultOutputs && opens == other.opens;
}
