#include "App/Alsa/AlsaSavedDevice.h"

namespace AlsaSavedDevice
{
juce::String lineWhereNotOpened (const juce::XmlElement* savedSetup, juce::AudioDeviceManager& devices)
{
    if (savedSetup == nullptr || ! savedSetup->hasTagName ("DEVICESETUP")
        || savedSetup->getStringAttribute ("deviceType") != alsaTypeName)
        return {};

    // As the framework reads a setup: one name for both sides in the older form.
    const auto both = savedSetup->getStringAttribute ("audioDeviceName");
    const auto input = both.isNotEmpty() ? both : savedSetup->getStringAttribute ("audioInputDeviceName");
    const auto output = both.isNotEmpty() ? both : savedSetup->getStringAttribute ("audioOutputDeviceName");
    if (input.isEmpty() && output.isEmpty())
        return {};

    const auto* current = devices.getCurrentAudioDevice();
    const auto open = devices.getAudioDeviceSetup();
    if (current != nullptr && devices.getCurrentAudioDeviceType() == alsaTypeName
        && (output.isEmpty() || open.outputDeviceName == output) && (input.isEmpty() || open.inputDeviceName == input))
        return {};

    bool offered = false;
    for (auto* type : devices.getAvailableDeviceTypes())
        if (type->getTypeName() == alsaTypeName)
            offered = (output.isEmpty() || type->getDeviceNames (false).contains (output))
                      && (input.isEmpty() || type->getDeviceNames (true).contains (input));

    const auto instead = current != nullptr ? "the app plays through \"" + current->getName() + "\" meanwhile"
                                            : juce::String ("the app goes on without sound");
    return "the ALSA device chosen (\"" + (output.isNotEmpty() ? output : input) + "\") could not be opened as the app started ("
           + (offered ? "it would not open: in use by another program?" : "ALSA does not offer it") + "): "
           + instead + ", and tries the device chosen again at its next start.";
}
} // namespace AlsaSavedDevice
