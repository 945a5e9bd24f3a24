/*
 * Compares the device setup the framework saved with what the device manager has open, and, where
 * an ALSA choice was not honoured, words a line naming the device missed, the likely cause and
 * what the app does meanwhile. The saved names are read as the framework reads them, each side is
 * checked against the open setup and against ALSA's device list, and one side is chosen to name.
 */
#include "App/Alsa/AlsaSavedDevice.h"

namespace AlsaSavedDevice
{
juce::String lineWhereNotOpened (const juce::XmlElement* savedSetup, juce::AudioDeviceManager& devices)
{
    // Only a saved ALSA setup is judged; no setup, or another type, gives no line.
    if (savedSetup == nullptr || ! savedSetup->hasTagName ("DEVICESETUP")
        || savedSetup->getStringAttribute ("deviceType") != alsaTypeName)
        return {};

    // As the framework reads a setup: one name for both sides in the older form.
    const auto both = savedSetup->getStringAttribute ("audioDeviceName");
    const auto input = both.isNotEmpty() ? both : savedSetup->getStringAttribute ("audioInputDeviceName");
    const auto output = both.isNotEmpty() ? both : savedSetup->getStringAttribute ("audioOutputDeviceName");
    // A setup naming no device on either side has no choice that could be missed.
    if (input.isEmpty() && output.isEmpty())
        return {};

    const auto* current = devices.getCurrentAudioDevice();
    const auto open = devices.getAudioDeviceSetup();
    const bool alsaOpen = current != nullptr && devices.getCurrentAudioDeviceType() == alsaTypeName;
    // A side the setup left empty counts as opened as chosen, but only while an ALSA device is
    // open.
    const bool outputAsChosen = alsaOpen && (output.isEmpty() || open.outputDeviceName == output);
    const bool inputAsChosen = alsaOpen && (input.isEmpty() || open.inputDeviceName == input);
    if (outputAsChosen && inputAsChosen)
        return {};

    const auto offers = [&devices] (const juce::String& name, bool asInput)
    {
        // An empty name counts as offered; any other name counts only when the ALSA type is
        // available and lists it for that direction.
        if (name.isEmpty())
            return true;
        for (auto* type : devices.getAvailableDeviceTypes())
            if (type->getTypeName() == alsaTypeName)
                return type->getDeviceNames (asInput).contains (name);
        return false;
    };
    const bool outputOffered = offers (output, false), inputOffered = offers (input, true);

    // The side named: one ALSA does not offer (the output first), else the one not opened as
    // chosen. The manager opens both sides together: an input gone takes the output with it.
    const bool inputNamed = output.isEmpty() || (outputOffered && (! inputOffered || outputAsChosen));
    const auto named = inputNamed ? input : output;
    juce::String instead ("the app goes on without sound");
    if (current != nullptr && inputNamed && outputAsChosen)
        instead = open.inputDeviceName.isNotEmpty() ? "the app takes its input from \"" + open.inputDeviceName + "\" meanwhile"
                                                    : juce::String ("the app goes on without an input");
    else if (current != nullptr)
        instead = "the app plays through \"" + current->getName() + "\" meanwhile";
    // Both names offered points to a device that would not open; otherwise ALSA does not list the
    // one named.
    return "the ALSA device chosen (\"" + named + "\") could not be opened as the app started ("
           + (outputOffered && inputOffered ? "it would not open: in use by another program?" : "ALSA does not offer it") + "): "
           + instead + ", and tries the device chosen again at its next start.";
}
} // namespace AlsaSavedDevice
