#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <optional>

// Why the effect cannot take the channels an audio device shows, when the framework's stand-alone
// player finds so. It looks at each start of the device, and a JACK device starts again at each
// change of its connections, calling back as soon as any channel shows:
// - the channels as chosen: any device but JACK, and a JACK device that shows just the channels
//   asked for (the app's own choice for a device whose ports do not suit, or the user's, which the
//   framework knows only as those the device shows);
// - a JACK device coming up, that does not show them yet (its connections show one after another,
//   inputs first, or late on a loaded server; the channel watcher sees to one that stays short);
// - a JACK device whose connections were changed from outside after it played.
// What tells the last two apart is whether the device, as opened now, has played with all the
// channels asked and the effect took them: added to the manager's callbacks, it is told of each
// start before the player, and of those at which the effect could not take them.
class DeviceChannelsCause final : public juce::AudioIODeviceCallback
{
public:
    enum class Cause
    {
        chosen,
        comingUp,
        connectionsChanged
    };

    struct Finding
    {
        Cause cause = Cause::chosen;
        juce::BigInteger activeOutputs; // for changed connections: the outputs that play now
    };

    // The manager the app plays through, and the channels the app asks of it on each side where
    // the setup leaves them to the app (the processor's main buses).
    DeviceChannelsCause (juce::AudioDeviceManager& manager, int inputsTheAppAsks, int outputsTheAppAsks);

    // Message thread, as the player finds that the effect cannot take the channels of the device
    // starting: why.
    Finding findAtUnsuitableStart();

    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;
    // Notes that sound came; writes silence, which the manager adds to the output.
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

private:
    // What tells one device open from the next (a deleted device and the next may share an
    // address). Not the setup's channels, rate or block size: the manager copies the device's into
    // it at each start.
    struct Identity
    {
        const juce::AudioIODevice* device = nullptr;
        juce::String type, input, output;
        bool defaultInputs = true, defaultOutputs = true;
        bool operator== (const Identity&) const;
    };
    Identity identityNow() const;
    bool showsTheChannelsAsked (juce::AudioIODevice&) const;

    juce::AudioDeviceManager& manager;
    const int inputsTheAppAsks, outputsTheAppAsks;

    // Whether the device's last start showed all the channels asked, and whether the effect took
    // them (a start may come on another thread than the message thread's, where it counts as one
    // that did not); message thread: the device open that played so.
    std::atomic<bool> startShowedAllChannels { false }, startSuited { false };
    std::optional<Identity> played;
    // Whether the device called back since it last started.
    std::atomic<bool> calledBack { false };
};
