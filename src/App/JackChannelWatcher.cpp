#include "App/JackChannelWatcher.h"

#include <algorithm>

namespace
{
constexpr int lookIntervalMs = 1000;
constexpr int shortLooksBeforeReopening = 2;
// Re-opens of a device that plays some of its channels before it is left as it plays.
constexpr int reopensWhilePlayingAtMost = 5;
const juce::String jackTypeName { "JACK" };

// The channels a side of the setup asks for, of those the device has: none without a device name;
// as many as the app asks for where the setup leaves them to the manager; else those it names.
int channelsAsked (const juce::String& deviceName, bool useDefaultChannels, const juce::BigInteger& named,
                   int appAsks, int deviceHas)
{
    if (deviceName.isEmpty())
        return 0;
    if (useDefaultChannels)
        return std::min (appAsks, deviceHas);

    int asked = 0;
    for (int channel = 0; channel < deviceHas; ++channel)
        asked += named[channel] ? 1 : 0;
    return asked;
}
} // namespace

JackChannelWatcher::JackChannelWatcher (juce::AudioDeviceManager& managerToWatch, int inputs, int outputs)
    : manager (managerToWatch), inputsAsked (inputs), outputsAsked (outputs)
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

std::optional<bool> JackChannelWatcher::startedJackDeviceIsComplete() const
{
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr || device->getTypeName() != jackTypeName || ! device->isOpen() || ! device->isPlaying())
        return std::nullopt;

    const auto setup = manager.getAudioDeviceSetup();
    const int inputs = channelsAsked (setup.inputDeviceName, setup.useDefaultInputChannels, setup.inputChannels,
                                      inputsAsked, device->getInputChannelNames().size());
    const int outputs = channelsAsked (setup.outputDeviceName, setup.useDefaultOutputChannels, setup.outputChannels,
                                       outputsAsked, device->getOutputChannelNames().size());
    return device->getActiveInputChannels().countNumberOfSetBits() >= inputs
           && device->getActiveOutputChannels().countNumberOfSetBits() >= outputs;
}

bool JackChannelWatcher::check()
{
    const bool callbacksCame = callbacksSinceLastLook.exchange (0, std::memory_order_relaxed) > 0;

    if (const auto now = identityNow(); ! (now == watched))
    {
        watched = now;
        soundCame = false;
        shortLooks = 0;
        reopensWhilePlaying = 0;
    }

    const auto complete = soundCame ? std::nullopt : startedJackDeviceIsComplete();
    if (! complete.has_value() || *complete)
    {
        // Complete, its callbacks may still wait for a late cycle; once they have come, it is left
        // alone for good.
        soundCame = soundCame || (complete.has_value() && callbacksCame);
        shortLooks = 0;
        return false;
    }

    if (++shortLooks < shortLooksBeforeReopening)
        return false;

    // Playing some of its channels, a device that stays short through several re-opens has one
    // that no re-open connects (a port of another kind, say): re-opening it on and on would only
    // break up what it plays.
    if (callbacksCame && ++reopensWhilePlaying > reopensWhilePlayingAtMost)
    {
        soundCame = true;
        return false;
    }

    // Closed first: with the device still there, the manager finds the setup unchanged and keeps
    // it as it is. The restart opens a new device with the setup the manager holds.
    manager.closeAudioDevice();
    manager.restartLastAudioDevice();

    // The device opened here counts as looked at once: the framework's second look at it, posted
    // as it opened, comes long before the next look.
    watched = identityNow();
    shortLooks = shortLooksBeforeReopening - 1;
    return true;
}
