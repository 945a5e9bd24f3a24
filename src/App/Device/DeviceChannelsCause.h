#pragma once

#include "App/Device/DeviceChannels.h"
#include "App/Device/DeviceTap.h"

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
// channels asked and the effect took them: told of each start by the app's device tap (before the
// player), and of those at which the effect could not take them.
// A start found so once is not found so again where the device starts again as it was, no start
// having suited since: a JACK device starts again with the same channels as its connections are
// first read, and the user made one choice.
class DeviceChannelsCause final : public DeviceTap::StartsListener
{
public:
    enum class Cause
    {
        chosen,
        comingUp,
        connectionsChanged,
        sameAsLast // the same device open with the same channels as the last start found unsuitable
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

    void deviceStarting (juce::AudioIODevice*) override;
    void deviceStopped (bool calledBackSinceStart) override;

private:
    // A start the effect could not take: the device open and the channels it showed.
    struct UnsuitableStart
    {
        DeviceIdentity device;
        juce::BigInteger inputs, outputs;

        bool operator== (const UnsuitableStart& other) const
        {
            return device == other.device && inputs == other.inputs && outputs == other.outputs;
        }
    };

    Finding causeOfThisStart() const;
    bool showsTheChannelsAsked (juce::AudioIODevice&) const;

    juce::AudioDeviceManager& manager;
    const int inputsTheAppAsks, outputsTheAppAsks;

    // Whether the device's last start showed all the channels asked, and whether the effect took
    // them (a start may come on another thread than the message thread's, where it counts as one
    // that did not); message thread: the device open that played so.
    std::atomic<bool> startShowedAllChannels { false }, startSuited { false };
    std::optional<DeviceIdentity> played;
    // Message thread: the last start found unsuitable, until a start suits.
    std::optional<UnsuitableStart> lastUnsuitable;
};

// What the app's line says of a finding, without the app's name: empty where it says nothing (a
// JACK device still coming up, or a start as the last, said already).
juce::String deviceChannelsMeaning (const DeviceChannelsCause::Finding& finding);
