#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <optional>

// The framework's JACK device learns which of its channels are active by asking the server, once
// when it opens (just after it connects its ports) and once more when told of a connection. With
// JACK 2 a new connection shows to that question only from the server's next cycle on; when that
// cycle comes late, both looks come too early and the device stays open and started with fewer
// active channels than it connected (often none: then it never calls the audio callback),
// although all its ports are connected.
//
// This watcher notices such a device and re-opens it, with the same setup, about once a second
// until it plays on every channel it connected: a JACK device, open and started, with fewer active
// channels on a side than the setup asks for there (as many as the app asks for where the setup
// leaves them to the manager, at most as many as the device has), at two looks in a row (the
// framework's second look, posted to the message thread, has come by then). A re-open is the one
// public way to have the device look again; it renews the connections the device makes, which
// nobody has heard through yet. Once callbacks have come from the device with all its channels,
// the watcher leaves it alone, so that a connection the user then changes by hand is kept; so it
// does after a few re-opens that left the device playing some of its channels but not all. A
// device opened afresh (another device chosen, or the type changed) is watched again.
class JackChannelWatcher final : public juce::AudioIODeviceCallback,
                                 private juce::Timer
{
public:
    // Added to the manager's audio callbacks and looking once a second, until destroyed. The
    // channel counts are those the app asks the manager for (the processor's main buses).
    JackChannelWatcher (juce::AudioDeviceManager& manager, int inputsAsked, int outputsAsked);
    ~JackChannelWatcher() override;

    JackChannelWatcher (const JackChannelWatcher&) = delete;
    JackChannelWatcher& operator= (const JackChannelWatcher&) = delete;

    // One look, as the timer takes it: re-opens the device when it is short of channels as above.
    // True when it re-opened.
    bool check();

    // Counts the device's callbacks; writes silence, which the manager adds to the output.
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

private:
    void timerCallback() override { check(); }

    // What tells one opened device from the next: a device deleted and another made may share an
    // address, so the chosen type and names count too.
    struct DeviceIdentity
    {
        const juce::AudioIODevice* device = nullptr;
        juce::String type, input, output;
        bool operator== (const DeviceIdentity&) const;
    };
    DeviceIdentity identityNow() const;
    // Whether the device is a started JACK device that shows all the channels the setup asks for;
    // empty when it is no started JACK device.
    std::optional<bool> startedJackDeviceIsComplete() const;

    juce::AudioDeviceManager& manager;
    const int inputsAsked, outputsAsked;
    std::atomic<std::uint32_t> callbacksSinceLastLook { 0 };
    DeviceIdentity watched;
    bool soundCame = false;
    int shortLooks = 0;
    int reopensWhilePlaying = 0;
};
