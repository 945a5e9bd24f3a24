#include "App/Jack/JackChannelWatcher.h"

#include "App/Jack/JackTypeName.h"

#include <algorithm>
#include <utility>

namespace
{
// Looks while a device is short come often enough to hear it within a moment of its connections
// showing; otherwise once a second.
constexpr int busyLookIntervalMs = 250;
constexpr int idleLookIntervalMs = 1000;
constexpr int shortLooksBeforeActing = 2;
// A connection shows from the first cycle that begins after it is made. The probe's count at that
// moment may already include a cycle that began before, so two more make sure.
constexpr int cyclesBeforeLooking = 2;
constexpr int reopensAtMost = 3;

// Looks had after the device's connections were last made before it is re-opened, backing off:
// 2, 4, 8, then 16 before it is left as it plays.
int nudgesBeforeReopening (int reopens)
{
    return 2 << reopens;
}

// After a probe that could not join, or a look at the server that did not find the device, the
// looks before another is tried (4 s).
constexpr int looksBetweenProbes = 16;
// A look at the server that has not come to anything after this many looks (10 s) is given up:
// a server that does not answer.
constexpr int looksAtServerLookAtMost = 40;

// Counts one look off a wait of looks; true once the wait is over.
bool waitIsOver (int& looksLeft)
{
    if (looksLeft <= 0)
        return true;
    --looksLeft;
    return false;
}
} // namespace

JackChannelWatcher::JackChannelWatcher (juce::AudioDeviceManager& managerToWatch, const DeviceTap& deviceTap, int inputs,
                                        int outputs, ProbeFactory probeFactory, ServerLookFactory serverLookFactory,
                                        std::function<void (const juce::String&)> say, bool typeChosenWithoutDevices,
                                        std::function<void (bool)> keepTypeChosenWithoutDevices)
    : manager (managerToWatch), tap (deviceTap), inputsAsked (inputs), outputsAsked (outputs),
      makeProbe (std::move (probeFactory)), makeServerLook (std::move (serverLookFactory)), sayLine (std::move (say)),
      keepTypeChosen (std::move (keepTypeChosenWithoutDevices)), typeChosenAsKept (typeChosenWithoutDevices),
      callbacksAtLastLook (tap.callbacksSoFar())
{
    watched = DeviceIdentity::of (manager);
    // Taken back only where the type alone is still chosen: kept beside another choice (one saved
    // by a run that ended without telling, say), it means nothing, and is let go.
    recovery.awaitsTheTypesDevice = typeChosenWithoutDevices && typeAloneIsChosen();
    keepWhetherTheTypeWasChosenWithoutDevices();
    startTimer (idleLookIntervalMs);
}

JackChannelWatcher::~JackChannelWatcher()
{
    stopTimer();
    endServerLook();
    // The probe in use asked to leave with those already leaving: their moments to do so run
    // together, not one after another as they are let go (each of them stuck on a server that
    // does not answer would add its own).
    retireProbe();
}

void JackChannelWatcher::endServerLook()
{
    // Ended at once, whatever it came to: a helper waiting on a server that does not answer would
    // hold the message thread.
    if (serverLook != nullptr)
        serverLook->giveUp();
    serverLook.reset();
}

void JackChannelWatcher::timerCallback()
{
    check();

    const bool busy = recovery.shortLooks > 0 || probe != nullptr || ! leavingProbes.empty() || jackDeviceWasLetGo();
    if (const int interval = busy ? busyLookIntervalMs : idleLookIntervalMs; getTimerInterval() != interval)
        startTimer (interval);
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

void JackChannelWatcher::retireProbe()
{
    if (probe == nullptr)
        return;
    probe->finish();
    leavingProbes.push_back (std::move (probe));
}

JackChannelWatcher::Action JackChannelWatcher::check()
{
    const auto action = look();
    keepWhetherTheTypeWasChosenWithoutDevices();
    return action;
}

void JackChannelWatcher::watchTheDeviceChosenNow()
{
    if (const auto now = DeviceIdentity::of (manager); now != watched)
    {
        // A probe's count may have begun before this device made its connections.
        retireProbe();
        endServerLook();
        watched = now;
        recovery.reset();
    }
}

JackChannelWatcher::Action JackChannelWatcher::look()
{
    const auto callbacksNow = tap.callbacksSoFar();
    const bool callbacksCame = std::exchange (callbacksAtLastLook, callbacksNow) != callbacksNow;
    leavingProbes.erase (std::remove_if (leavingProbes.begin(), leavingProbes.end(),
                                         [] (const auto& leaving) { return leaving->hasFinished(); }),
                         leavingProbes.end());

    watchTheDeviceChosenNow();
    noteTheTypeChosenWithoutDevices();
    if (jackDeviceWasLetGo())
    {
        retireProbe();
        return lookToRejoin();
    }

    const auto complete = recovery.leftAlone ? std::nullopt : startedJackDeviceIsComplete();
    if (! complete.has_value() || *complete)
    {
        // Complete, its callbacks may still wait for a late cycle; once they have come, it is left
        // alone for good.
        recovery.leftAlone = recovery.leftAlone || (complete.has_value() && callbacksCame);
        recovery.shortLooks = 0;
        retireProbe();
        return Action::none;
    }

    if (++recovery.shortLooks < shortLooksBeforeActing)
        return Action::none;

    return lookAtShortDevice();
}

JackChannelWatcher::Chosen JackChannelWatcher::chosenDevice() const
{
    if (const auto setup = manager.getAudioDeviceSetup(); setup.inputDeviceName.isNotEmpty() || setup.outputDeviceName.isNotEmpty())
        return { setup.inputDeviceName, setup.outputDeviceName };
    // None opened since the app started, or since a re-open failed: as chosen and saved.
    const auto saved = manager.createStateXml();
    if (saved == nullptr || saved->getStringAttribute ("deviceType") != manager.getCurrentAudioDeviceType())
        return {};
    if (const auto both = saved->getStringAttribute ("audioDeviceName"); both.isNotEmpty())
        return { both, both };
    return { saved->getStringAttribute ("audioInputDeviceName"), saved->getStringAttribute ("audioOutputDeviceName") };
}

bool JackChannelWatcher::jackDeviceWasLetGo() const
{
    if (manager.getCurrentAudioDeviceType() != jackTypeName)
        return false;
    if (auto* device = manager.getCurrentAudioDevice())
        return ! device->isOpen();
    const auto chosen = chosenDevice();
    return chosen.input.isNotEmpty() || chosen.output.isNotEmpty() || recovery.awaitsTheTypesDevice;
}

bool JackChannelWatcher::typeOffersNoDevice() const
{
    const auto* type = manager.getCurrentDeviceTypeObject();
    return type != nullptr && type->getDeviceNames (true).isEmpty() && type->getDeviceNames (false).isEmpty();
}

bool JackChannelWatcher::typeAloneIsChosen() const
{
    if (manager.getCurrentAudioDeviceType() != jackTypeName || manager.getCurrentAudioDevice() != nullptr)
        return false;
    const auto chosen = chosenDevice();
    return chosen.input.isEmpty() && chosen.output.isEmpty();
}

void JackChannelWatcher::noteTheTypeChosenWithoutDevices (bool sayIt)
{
    // The JACK type chosen where no server offered a device: the user could choose none of them
    // (unlike "<< none >>" chosen among those offered). Kept until another choice is made, also
    // once the dialog's look has filled the type's lists; said while no server offers a device.
    if (recovery.saidAwaiting || manager.getCurrentAudioDeviceType() != jackTypeName
        || manager.getCurrentAudioDevice() != nullptr || ! typeOffersNoDevice())
        return;
    recovery.awaitsTheTypesDevice = recovery.awaitsTheTypesDevice || typeAloneIsChosen();
    if (! sayIt)
        return;
    recovery.saidAwaiting = recovery.awaitsTheTypesDevice;
    if (recovery.awaitsTheTypesDevice && sayLine != nullptr)
        sayLine ("no JACK server offers a device yet: the app opens by itself the first one a JACK server offers, as "
                 "chosen.");
}

void JackChannelWatcher::keepTheChoiceAsTheAppEnds()
{
    // A choice made since the last look (a second at most before the quit) is kept as that look
    // would have kept it; nothing more is said.
    watchTheDeviceChosenNow();
    noteTheTypeChosenWithoutDevices (false);
    keepWhetherTheTypeWasChosenWithoutDevices();
}

void JackChannelWatcher::keepWhetherTheTypeWasChosenWithoutDevices()
{
    if (recovery.awaitsTheTypesDevice == typeChosenAsKept)
        return;
    typeChosenAsKept = recovery.awaitsTheTypesDevice;
    if (keepTypeChosen != nullptr)
        keepTypeChosen (typeChosenAsKept);
}

JackChannelWatcher::Action JackChannelWatcher::openTheTypesDefaultDevice()
{
    auto* type = manager.getCurrentDeviceTypeObject();
    type->scanForDevices();
    if (typeOffersNoDevice())
    {
        recovery.looksBeforeNextServerLook = looksBetweenProbes;
        return Action::none;
    }

    // As the manager picks a type's devices, and saved as the user's choice.
    const auto defaultOf = [type] (bool input)
    {
        const auto names = type->getDeviceNames (input);
        return names[std::max (0, type->getDefaultDeviceIndex (input))];
    };
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = defaultOf (false);
    setup.inputDeviceName = type->hasSeparateInputsAndOutputs() ? defaultOf (true) : setup.outputDeviceName;
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    manager.setAudioDeviceSetup (setup, true);
    watchAfterRejoining();
    return Action::rejoined;
}

void JackChannelWatcher::watchAfterRejoining()
{
    watched = DeviceIdentity::of (manager);
    recovery.reset();
    // An open the server did not answer in time leaves the device chosen but closed: the next look
    // waits as after a look that did not find it, so that a server late to answer holds the
    // message thread, and is said, once every few seconds rather than at every look.
    if (jackDeviceWasLetGo())
        recovery.looksBeforeNextServerLook = looksBetweenProbes;
}

JackChannelWatcher::Action JackChannelWatcher::lookToRejoin()
{
    if (serverLook == nullptr)
    {
        if (! waitIsOver (recovery.looksBeforeNextServerLook))
            return Action::none;
        serverLook = makeServerLook();
        recovery.looksAtServerLook = 0;
        if (serverLook == nullptr)
            return Action::none;
        return Action::serverLookStarted;
    }

    if (! serverLook->isOver() && ++recovery.looksAtServerLook < looksAtServerLookAtMost)
        return Action::none;

    const auto chosen = chosenDevice();
    const bool offered = serverLook->isOver() && serverLook->offers (chosen.input, chosen.output);
    endServerLook();
    if (! offered)
    {
        recovery.looksBeforeNextServerLook = looksBetweenProbes;
        return Action::none;
    }
    if (chosen.input.isEmpty() && chosen.output.isEmpty())
    {
        const auto action = openTheTypesDefaultDevice();
        manager.sendChangeMessage();
        return action;
    }

    // Made again as it was chosen (its type looking again where its lists, from before, lack it);
    // the device made is watched afresh.
    if (auto* type = manager.getCurrentDeviceTypeObject())
        if ((chosen.input.isNotEmpty() && ! type->getDeviceNames (true).contains (chosen.input))
            || (chosen.output.isNotEmpty() && ! type->getDeviceNames (false).contains (chosen.output)))
            type->scanForDevices();
    const auto setup = manager.getAudioDeviceSetup();
    if (setup.inputDeviceName.isNotEmpty() || setup.outputDeviceName.isNotEmpty())
    {
        manager.closeAudioDevice();
        manager.restartLastAudioDevice();
    }
    else if (const auto saved = manager.createStateXml())
    {
        manager.initialise (inputsAsked, outputsAsked, saved.get(), false);
    }
    watchAfterRejoining();
    // The settings dialog shows the type's lists and the device anew.
    manager.sendChangeMessage();
    return Action::rejoined;
}

JackChannelWatcher::Action JackChannelWatcher::lookAtShortDevice()
{
    if (probe == nullptr)
    {
        if (! waitIsOver (recovery.looksBeforeNextProbe))
            return Action::none;

        // Joined after the device made its connections: its count starts after them.
        probe = makeProbe();
        jassert (probe != nullptr);
        recovery.connectionsMade (0);
        return Action::probeStarted;
    }

    if (probe->couldNotJoin())
    {
        // A server that refuses the probe would refuse the device's re-open too, which would leave
        // no device at all: the device stays as it plays, and a probe is tried again later.
        retireProbe();
        recovery.looksBeforeNextProbe = looksBetweenProbes;
        return Action::none;
    }

    return nudgeOrReopen();
}

JackChannelWatcher::Action JackChannelWatcher::nudgeOrReopen()
{
    // Joining, or a nudge under way: the device's look at it comes after it, and this look is left
    // to it.
    auto& since = recovery.sinceConnections;
    const int cycles = probe->cyclesCounted();
    if (cycles < 0 || probe->nudgesDone() < since.nudgesAwaited)
        return Action::none;
    if (cycles < std::max (since.madeAtCycle, since.lastNudgeCycle) + cyclesBeforeLooking)
        return Action::none;

    if (since.nudges >= nudgesBeforeReopening (recovery.reopens))
        return reopen();

    since.nudgesAwaited = probe->nudgesDone() + 1;
    probe->nudge();
    ++since.nudges;
    since.lastNudgeCycle = cycles;
    return Action::nudged;
}

JackChannelWatcher::Action JackChannelWatcher::reopen()
{
    if (recovery.reopens >= reopensAtMost)
    {
        // Whatever keeps it short, re-opening it on and on would only break up what it plays.
        recovery.leftAlone = true;
        retireProbe();
        return Action::leftAsItPlays;
    }

    // Closed first: with the device still there, the manager finds the setup unchanged and keeps
    // it as it is. The restart opens a new device with the setup the manager holds, which makes
    // its connections anew.
    ++recovery.reopens;
    manager.closeAudioDevice();
    manager.restartLastAudioDevice();

    watched = DeviceIdentity::of (manager);
    recovery.connectionsMade (std::max (0, probe->cyclesCounted()));
    // The device opened here counts as looked at once: the framework's second look at it, posted
    // as it opened, comes before the next look.
    recovery.shortLooks = shortLooksBeforeActing - 1;
    return Action::reopened;
}
