#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// The device a start with no saved choice plays through: the framework opens its first type's
// default device, and says nothing where that does not open (ALSA's PulseAudio plug-in with no
// PulseAudio server, a card in use) or where no device is offered at all. The app says so, once,
// after the start's last try.
namespace FirstStartDevice
{
// Where no device is open: tries the current type's default devices once more, for the framework's
// reason, and gives the line to say (without the app's name); empty where a device is open, or
// opens now. inputs and outputs are the channels the app asks of a device (none: that side is not
// tried). Message thread.
juce::String lineWhereNoneOpened (juce::AudioDeviceManager& devices, int inputs, int outputs);
} // namespace FirstStartDevice
