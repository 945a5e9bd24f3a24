#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// The ALSA device the user chose, as the wrapper opened it at the start: one it could not open is
// replaced by the framework with another ALSA device (or none), and kept as chosen for the next
// start. That is said, as the app's JACK lines say theirs.
namespace AlsaSavedDevice
{
// The framework's name of its ALSA type, as the saved setup names it.
inline const juce::String alsaTypeName { "ALSA" };

// The line to say (without the app's name before it) where the saved setup chose an ALSA device
// that is not the one the manager has open; empty where it is, or where the choice was not ALSA.
juce::String lineWhereNotOpened (const juce::XmlElement* savedSetup, juce::AudioDeviceManager& devices);
} // namespace AlsaSavedDevice
