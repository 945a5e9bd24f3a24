#pragma once

#include "App/Device/DeviceChannels.h"
#include "App/Device/DeviceTap.h"
#include "App/Jack/JackOfferLook.h"
#include "App/Jack/JackProbe.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The framework's JACK device learns which of its channels are active by asking the server, once
// when it opens (just after it connects its ports) and once more when told of a connection. With
// JACK 2 a new connection shows to that question only from the server's next cycle on; when that
// cycle comes late (a loaded machine, a long export), both looks come too early and the device
// stays open and started with fewer active channels than it connected (often none: then it never
// calls the audio callback), although all its ports are connected.
//
// This watcher notices such a device (a JACK device, open and started, with fewer active channels
// on a side than the setup asks for there, at two looks in a row, so that the framework's own
// second look has come) and has it look again once the server has run a cycle since its
// connections were made: a probe of the app's own (a client that counts the server's cycles)
// connects two ports of its own and takes the connection away, which the server tells every
// client, and the device then finds its connections. Nobody's routing changes. Only a device that
// a few such looks leave short (a connection the open failed to make) is re-opened, which makes
// its connections anew; each re-open is followed by looks after a cycle as above and by more of
// them before the next (backing off), and after a few re-opens the device is left as it plays.
// Where no probe can join the server (one whose cycles come so late that it refuses new clients),
// the device is left as it plays and a probe is tried again a few seconds later: a re-open there
// would close the device and have its new open refused, leaving the app with no device at all.
//
// Once callbacks have come from the device with all its channels, the watcher leaves it alone, so
// that a connection the user then changes by hand is kept. A device opened afresh (another device
// chosen, or the type changed) is watched again. The probe lives only while a device is short.
//
// A JACK device that the server let go (it stopped, or dropped the app's client: the device is then
// closed, and stays the manager's device) is opened again, as it was chosen, once a look at the
// server finds it taking clients and offering the device's names again, looked for every few
// seconds; so is the chosen JACK device that such an open could not make, or that opened where no
// server answered; and the JACK type chosen where no server offered any device has its default
// device opened, as chosen, once a server offers one. That choice and a user's "<< none >>" among
// the devices offered save the same setup (the type alone), so the app keeps which it was over a
// quit: the watcher tells it whenever that changes, and takes it back at the next start.
class JackChannelWatcher final : private juce::Timer
{
public:
    using ProbeFactory = std::function<std::unique_ptr<JackProbe>()>;
    using ServerLookFactory = std::function<std::unique_ptr<JackOfferLook>()>;

    // Looks a few times a second while a device is short (once a second otherwise), until
    // destroyed; the tap on the manager's device tells it whether callbacks came. The channel
    // counts are those the app asks the manager for (the processor's main buses); makeProbe gives a
    // new probe each time one is needed, lookAtServer a new look.
    // say, where given, says what the watcher waits for, one line each.
    // typeChosenWithoutDevices is what the app kept of the last run: the JACK type chosen where no
    // server offered a device (taken only where the manager holds that type alone, as chosen);
    // keepTypeChosenWithoutDevices, where given, is told each change of it, to be kept so.
    JackChannelWatcher (juce::AudioDeviceManager& manager, const DeviceTap& tap, int inputsAsked, int outputsAsked,
                        ProbeFactory makeProbe, ServerLookFactory lookAtServer,
                        std::function<void (const juce::String&)> say = {}, bool typeChosenWithoutDevices = false,
                        std::function<void (bool)> keepTypeChosenWithoutDevices = {});
    // Asks every probe it holds to leave the server, all at once, before it lets any go.
    ~JackChannelWatcher() override;

    JackChannelWatcher (const JackChannelWatcher&) = delete;
    JackChannelWatcher& operator= (const JackChannelWatcher&) = delete;

    // What a look did.
    enum class Action
    {
        none,
        probeStarted,
        nudged,
        reopened,
        leftAsItPlays,
        serverLookStarted,
        rejoined
    };

    // One look, as the timer takes it.
    Action check();

    // The app is ending: what the next look would keep of the user's choice is kept now, unsaid.
    void keepTheChoiceAsTheAppEnds();

private:
    void timerCallback() override;
    Action look();
    // Another device open than the one watched (another chosen, or the type): watched afresh.
    void watchTheDeviceChosenNow();

    // Whether the device is a started JACK device that shows all the channels the setup asks for;
    // empty when it is no started JACK device.
    std::optional<bool> startedJackDeviceIsComplete() const;

    // The JACK device as chosen: the setup's, or the saved one's where none could be opened.
    struct Chosen
    {
        juce::String input, output;
    };
    Chosen chosenDevice() const;
    // The manager's JACK device closed by the server, or not made again since; or the chosen one
    // not opened at all (no server as the app started).
    bool jackDeviceWasLetGo() const;
    bool typeOffersNoDevice() const;
    // The JACK type chosen, with no device and none opened.
    bool typeAloneIsChosen() const;
    void noteTheTypeChosenWithoutDevices (bool sayIt = true);
    void keepWhetherTheTypeWasChosenWithoutDevices();
    Action lookToRejoin();
    Action openTheTypesDefaultDevice();
    // The device made again is watched afresh.
    void watchAfterRejoining();
    void endServerLook();
    Action lookAtShortDevice();
    Action nudgeOrReopen();
    Action reopen();
    void retireProbe();

    juce::AudioDeviceManager& manager;
    const DeviceTap& tap;
    const int inputsAsked, outputsAsked;
    const ProbeFactory makeProbe;
    const ServerLookFactory makeServerLook;
    const std::function<void (const juce::String&)> sayLine;
    const std::function<void (bool)> keepTypeChosen;
    bool typeChosenAsKept = false;
    std::uint32_t callbacksAtLastLook = 0;

    // How far the recovery of the device watched has gone; begun afresh for each device opened.
    struct Recovery
    {
        bool leftAlone = false; // sound came, or the re-opens gave up
        int shortLooks = 0;
        int reopens = 0;
        int looksBeforeNextProbe = 0; // after a probe that could not join
        int looksBeforeNextServerLook = 0; // after a look that found the device not offered
        int looksAtServerLook = 0; // since the look under way began
        bool awaitsTheTypesDevice = false; // the JACK type chosen where no device was offered
        bool saidAwaiting = false;

        // Since the device last made its connections (or the probe counting them joined).
        struct SinceConnections
        {
            int madeAtCycle = 0; // the probe's count when they were made
            int nudges = 0;
            int lastNudgeCycle = -1;
            int nudgesAwaited = 0; // the probe's count of nudges done once the last one is
        } sinceConnections;

        void reset() { *this = {}; }
        void connectionsMade (int atCycle) { sinceConnections = { atCycle }; }
    };

    DeviceIdentity watched;
    Recovery recovery;

    std::unique_ptr<JackProbe> probe;
    std::vector<std::unique_ptr<JackProbe>> leavingProbes;
    std::unique_ptr<JackOfferLook> serverLook;
};
