#include "App/Device/FirstStartDevice.h"

#include <utility>

namespace
{
const juce::String settingsPlace { "\"Options\", \"Audio/MIDI Settings...\"" };

juce::String defaultDeviceOf (const juce::AudioIODeviceType& type, bool input)
{
    // Out of range (no device on that side) gives an empty name.
    return type.getDeviceNames (input)[type.getDefaultDeviceIndex (input)];
}

// The framework's reasons that a user would not read as such, in the app's words. Its ALSA type
// finds a device's channels by opening it as it makes it, and asks for none of one that did not open.
constexpr std::pair<const char*, const char*> reasonsReworded[] {
    { "no channels", "it shows no channel" },
    { "device didn't start", "it did not start" },
};

juce::String reasonOf (const juce::String& error)
{
    const auto reason = error.upToFirstOccurrenceOf ("\n", false, false).trim();
    for (const auto& [framework, ours] : reasonsReworded)
        if (reason == framework)
            return ours;
    return reason;
}

// Why no type offers a device: " (ALSA offers none)", " (neither ALSA nor JACK offers one)".
juce::String noneOfferedBy (const juce::StringArray& types)
{
    if (types.isEmpty())
        return {};
    if (types.size() == 1)
        return " (" + types[0] + " offers none)";
    return " (neither " + types.joinIntoString (", ", 0, types.size() - 1) + " nor " + types[types.size() - 1] + " offers one)";
}
} // namespace

namespace FirstStartDevice
{
juce::String lineWhereNoneOpened (juce::AudioDeviceManager& devices, int inputs, int outputs)
{
    if (devices.getCurrentAudioDevice() != nullptr)
        return {};

    juce::AudioDeviceManager::AudioDeviceSetup tried;
    auto* type = devices.getCurrentDeviceTypeObject();
    if (type != nullptr)
    {
        tried.outputDeviceName = outputs > 0 ? defaultDeviceOf (*type, false) : juce::String();
        tried.inputDeviceName = inputs > 0 ? defaultDeviceOf (*type, true) : juce::String();
    }

    // The other types that offer a device, the first each offers: where the user may go instead.
    juce::StringArray typesWithout, elsewhere;
    for (auto* other : devices.getAvailableDeviceTypes())
    {
        const auto first = defaultDeviceOf (*other, outputs <= 0);
        if (first.isEmpty())
            typesWithout.add (other->getTypeName());
        else if (other != type)
            elsewhere.add (other->getTypeName() + " offers \"" + first + "\"");
    }

    const juce::String lineBegins { "the app starts without sound: " };
    const auto whereElse = elsewhere.isEmpty() ? juce::String() : " (" + elsewhere.joinIntoString ("; ") + ")";
    if (tried.outputDeviceName.isEmpty() && tried.inputDeviceName.isEmpty())
    {
        if (elsewhere.isEmpty())
            return lineBegins + "no audio device is offered" + noneOfferedBy (typesWithout)
                   + "; plug a sound card in or start a JACK server, then choose a device under " + settingsPlace + ".";
        return lineBegins + "no audio device was opened; choose a device under " + settingsPlace + whereElse + ".";
    }

    // Not chosen, so not saved: the choice stays the user's to make.
    const auto error = devices.setAudioDeviceSetup (tried, false);
    if (devices.getCurrentAudioDevice() != nullptr)
        return {};

    const auto name = tried.outputDeviceName.isNotEmpty() ? tried.outputDeviceName : tried.inputDeviceName;
    const auto why = reasonOf (error);
    return lineBegins + "its default audio device, " + type->getTypeName() + "'s \"" + name + "\", could not be opened"
           + (why.isNotEmpty() ? " (" + why + ")" : juce::String()) + "; choose a device under " + settingsPlace + whereElse + ".";
}
} // namespace FirstStartDevice
