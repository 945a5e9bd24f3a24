#include "App/JackChannelWatcher.h"

namespace
{
constexpr int lookIntervalMs = 1000;
constexpr int silentLooksBeforeReopening = 2;
const juce::String jackTypeName { "JACK" };

// A side of the setup asks for channels when it names a device and either leaves the channels to
// the manager (which asks for the processor's) or names some.
bool asksForChannels (const juce::String& deviceName, bool useDefaultChannels, const juce::BigInteger& channels)
{
    return deviceName.isNotEmpty() && (useDefaultChannels || ! channels.isZero());
}
} // namespace

JackChannelWatcher::JackChannelWatcher (juce::AudioDeviceManager& managerToWatch)
    : manager (managerToWatch)
{
    manager.addAudioCallback (this);
    watched = identityNow();
    startTimer (lookIntervalMs);
}

JackChannelWatcher::~JackChannelWatcher()
{
    stopTimer();
    manager.removeAudioCallback (this);
}

void JackChannelWatcher::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                           int numOutputs, int numSamples,
                                                           const juce::AudioIODeviceCallbackContext&)
{
    for (int channel = 0; channel < numOutputs; ++channel)
        if (outputs[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputs[channel], numSamples);

    callbacksSinceLastLook.fetch_add (1, std::memory_order_relaxed);
}

void JackChannelWatcher::audioDeviceAboutToStart (juce::AudioIODevice*)
{
    // Callbacks counted before belong to a device stopped since, perhaps one replaced by this.
    callbacksSinceLastLook.store (0, std::memory_order_relaxed);
}

bool JackChannelWatcher::DeviceIdentity::operator== (const DeviceIdentity& other) const
{
    return device == other.device && type == other.type && input == other.input && output == other.output;
}

JackChannelWatcher::DeviceIdentity JackChannelWatcher::identityNow() const
{
    const auto setup = manager.getAudioDeviceSetup();
    return { manager.getCurrentAudioDevice(), manager.getCurrentAudioDeviceType(), setup.inputDeviceName,
             setup.outputDeviceName };
}

bool JackChannelWatcher::isSilentWithChannelsAsked() const
{
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr || device->getTypeName() != jackTypeName || ! device->isOpen() || ! device->isPlaying())
        return false;

    if (! device->getActiveInputChannels().isZero() || ! device->getActiveOutputChannels().isZero())
        return false;

    const auto setup = manager.getAudioDeviceSetup();
    return asksForChannels (setup.inputDeviceName, setup.useDefaultInputChannels, setup.inputChannels)
           || asksForChannels (setup.outputDeviceName, setup.useDefaultOutputChannels, setup.outputChannels);
}

bool JackChannelWatcher::check()
{
    const bool callbacksSinceLook = callbacksSinceLastLook.exchange (0, std::memory_order_relaxed) > 0;

    if (const auto now = identityNow(); ! (now == watched))
    {
        watched = now;
        callbacksCame = false;
        silentLooks = 0;
    }
    callbacksCame = callbacksCame || callbacksSinceLook;

    if (callbacksCame || ! isSilentWithChannelsAsked())
    {
        silentLooks = 0;
        return false;
    }

    if (++silentLooks < silentLooksBeforeReopening)
        return false;

    // Closed first: with the device still there, the manager finds the setup unchanged and keeps
    // it as it is. The restart opens a new device with the setup the manager holds.
    manager.closeAudioDevice();
    manager.restartLastAudioDevice();

    // The device opened here counts as looked at once: the framework's second look at it, posted
    // as it opened, comes long before the next look.
    watched = identityNow();
    silentLooks = silentLooksBeforeReopening - 1;
    return true;
}
