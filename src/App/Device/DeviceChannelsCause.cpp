#include "App/Device/DeviceChannelsCause.h"

#include "App/Jack/JackTypeName.h"

namespace
{
bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

// "a", "a and b", "a, b and c".
juce::String listedInProse (const juce::StringArray& names)
{
    if (names.size() < 2)
        return names.joinIntoString ({});
    return names.joinIntoString (", ", 0, names.size() - 1) + " and " + names[names.size() - 1];
}
} // namespace

DeviceChannelsCause::DeviceChannelsCause (juce::AudioDeviceManager& managerToAsk, int inputs, int outputs)
    : manager (managerToAsk), inputsTheAppAsks (inputs), outputsTheAppAsks (outputs)
{
}

bool DeviceChannelsCause::showsTheChannelsAsked (juce::AudioIODevice& device) const
{
    // A side whose channels the user chose shows them: the manager keeps no other record of the
    // choice than the channels the device showed at its last start. A side left to the app asks
    // for as many as the app asks, of those the device has; one without a device, for none.
    const auto setup = manager.getAudioDeviceSetup();
    const auto shows = [] (const juce::String& deviceName, bool leftToTheApp, const juce::BigInteger& named,
                           int appAsks, int deviceHas, int active)
    {
        return (deviceName.isNotEmpty() && ! leftToTheApp)
               || active == channelsAsked (deviceName, leftToTheApp, named, appAsks, deviceHas);
    };

    return shows (setup.inputDeviceName, setup.useDefaultInputChannels, setup.inputChannels, inputsTheAppAsks,
                  device.getInputChannelNames().size(), device.getActiveInputChannels().countNumberOfSetBits())
           && shows (setup.outputDeviceName, setup.useDefaultOutputChannels, setup.outputChannels, outputsTheAppAsks,
                     device.getOutputChannelNames().size(), device.getActiveOutputChannels().countNumberOfSetBits());
}

DeviceChannelsCause::Finding DeviceChannelsCause::findAtUnsuitableStart()
{
    jassert (onMessageThread());
    startSuited = false;

    const auto finding = causeOfThisStart();
    if (finding.cause == Cause::comingUp)
        return finding;

    auto* device = manager.getCurrentAudioDevice();
    const UnsuitableStart start { DeviceIdentity::of (manager),
                                  device != nullptr ? device->getActiveInputChannels() : juce::BigInteger(),
                                  device != nullptr ? device->getActiveOutputChannels() : juce::BigInteger() };
    if (lastUnsuitable.has_value() && *lastUnsuitable == start)
        return { Cause::sameAsLast, {} };
    lastUnsuitable = start;
    return finding;
}

DeviceChannelsCause::Finding DeviceChannelsCause::causeOfThisStart() const
{
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr || device->getTypeName() != jackTypeName)
        return {};
    if (played.has_value() && *played == DeviceIdentity::of (manager))
        return { Cause::connectionsChanged, device->getActiveOutputChannels() };
    if (showsTheChannelsAsked (*device))
        return {};
    return { Cause::comingUp, {} };
}

void DeviceChannelsCause::deviceStarting (juce::AudioIODevice* device)
{
    // Only the message thread may look at the manager: a start elsewhere counts as one that cannot
    // play. The player, told after this, says whether the effect takes the channels.
    startShowedAllChannels = onMessageThread() && device != nullptr && showsTheChannelsAsked (*device);
    const bool lastStartSuited = startSuited.exchange (true);

    if (! onMessageThread())
        return;
    // Another device than the one that played: what played before was not this one.
    if (played.has_value() && *played != DeviceIdentity::of (manager))
        played.reset();
    // A start that suited since the last one found unsuitable: the next such is said afresh.
    if (lastStartSuited)
        lastUnsuitable.reset();
}

void DeviceChannelsCause::deviceStopped (bool calledBackSinceStart)
{
    // Before a start with other connections, or before the device is closed (on the server's
    // thread where the server drops it: it is then never started again).
    if (calledBackSinceStart && onMessageThread() && startShowedAllChannels && startSuited)
        played = DeviceIdentity::of (manager);
}

juce::String deviceChannelsMeaning (const DeviceChannelsCause::Finding& finding)
{
    using Cause = DeviceChannelsCause::Cause;
    switch (finding.cause)
    {
        case Cause::chosen:
            return "the audio device's channels as chosen do not suit the effect, which takes one or two inputs into "
                   "as many or more outputs: choose them again under \"Options\", \"Audio/MIDI Settings...\".";
        case Cause::comingUp:
        case Cause::sameAsLast:
            return {};
        case Cause::connectionsChanged:
        {
            // The app's JACK ports are out_1, out_2... in the order of the device's channels.
            juce::StringArray playing;
            for (int channel = 0; channel <= finding.activeOutputs.getHighestBit(); ++channel)
                if (finding.activeOutputs[channel])
                    playing.add ("out_" + juce::String (channel + 1));
            const juce::String changed = "the app's JACK connections were changed from outside: ";
            if (playing.isEmpty())
                return changed + "none of its outputs is connected now, so it plays nothing.";
            return changed + "it now plays through " + listedInProse (playing) + (playing.size() == 1 ? " only." : ".");
        }
    }
    return {};
}
