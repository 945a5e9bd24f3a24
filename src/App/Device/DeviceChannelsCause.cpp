#include "App/Device/DeviceChannelsCause.h"

#include "App/Jack/JackTypeName.h"

namespace
{
bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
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
    startSuited = true;

    // Another device than the one that played: what played before was not this one.
    if (onMessageThread() && played.has_value() && ! (*played == DeviceIdentity::of (manager)))
        played.reset();
}

void DeviceChannelsCause::deviceStopped (bool calledBackSinceStart)
{
    // Before a start with other connections, or before the device is closed (on the server's
    // thread where the server drops it: it is then never started again).
    if (calledBackSinceStart && onMessageThread() && startShowedAllChannels && startSuited)
        played = DeviceIdentity::of (manager);
}
