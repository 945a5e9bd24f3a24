#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// The channels a side of the setup asks for, of those the device has: none without a device name;
// as many as the app asks for where the setup leaves them to the manager; else those it names.
int channelsAsked (const juce::String& deviceName, bool useDefaultChannels, const juce::BigInteger& named, int appAsks,
                   int deviceHas);

// What tells one device open from the next: a device deleted and another made may share an
// address, so the chosen type and names count too, and whether each side's channels are left to
// the app. Not the setup's channels, rate or block size: the manager copies the device's into it
// at each start. The app's JACK device counts its opens: the same device opened again with other
// channels (a user's choice in the dialog) is another open.
struct DeviceIdentity
{
    const juce::AudioIODevice* device = nullptr;
    juce::String type, input, output;
    bool defaultInputs = true, defaultOutputs = true;
    int opens = 0;

    // The manager's current device. Message thread.
    static DeviceIdentity of (const juce::AudioDeviceManager& manager);

    bool operator== (const DeviceIdentity&) const;
    bool operator!= (const DeviceIdentity& other) const { return ! operator== (other); }
};
