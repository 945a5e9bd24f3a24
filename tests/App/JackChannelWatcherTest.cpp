#include "App/System/JackChannelWatcher.h"

#include "support/RealtimeGuard.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

// The watcher against a device that behaves as the framework's JACK device does when its looks at
// the connections come too early: it opens and starts, but shows none of its channels (or only
// its inputs), because a connection shows only from the server's next cycle on; a later look (a
// probe's nudge) finds them once a cycle has run since they were made, if the open made them. It
// calls its callback only while a channel is active. Each look is taken by calling the watcher's
// check, and each server cycle by the test, so that no test waits on a timer.
namespace
{
using Action = JackChannelWatcher::Action;
constexpr int blockSize = 64;

// What the devices of one type share, as a server would: its cycles, which opens fail to make
// their connections (all of them, or the outputs only), and what each open asked for.
struct FakeServer
{
    int cycles = 0;
    int opensFailingToConnect = 0;
    bool failingOpensConnectInputs = false;
    bool earlyLooksShowInputs = false;
    std::vector<std::pair<juce::BigInteger, juce::BigInteger>> opensAsked; // inputs, outputs
};

class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& deviceName, const juce::String& type, FakeServer& serverToUse)
        : AudioIODevice (deviceName, type), server (serverToUse)
    {
    }

    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "out_1", "out_2" }; }
    juce::StringArray getInputChannelNames() override { return { "in_1", "in_2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        close();
        asked = { inputs, outputs };
        server.opensAsked.push_back (asked);
        opened = true;
        connectedAtCycle = server.cycles;
        const bool failing = (int) server.opensAsked.size() <= server.opensFailingToConnect;
        connected = failing ? std::pair { server.failingOpensConnectInputs ? inputs : juce::BigInteger(), juce::BigInteger() }
                            : asked;
        // The look as it opens comes before the server's next cycle.
        if (server.earlyLooksShowInputs)
            active.first = connected.first;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
        active = connected = {};
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == callback)
            return;
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        if (auto* old = std::exchange (callback, newCallback))
            old->audioDeviceStopped();
    }

    void stop() override { start (nullptr); }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveInputChannels() const override { return active.first; }
    juce::BigInteger getActiveOutputChannels() const override { return active.second; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // A later look at the connections, as a connection notice brings: it finds those the open
    // made once a cycle has run since. The callback restarts with the new channels, as the
    // framework's device restarts it.
    void lookAgain()
    {
        auto* current = callback;
        stop();
        active = server.cycles > connectedAtCycle ? connected : std::pair<juce::BigInteger, juce::BigInteger> {};
        start (current);
    }

    // Connections taken away by hand, and the device's look at that.
    void disconnectByHand()
    {
        connected = {};
        lookAgain();
    }

    // One cycle of the server: the callback runs only while a channel is active.
    void runCycle()
    {
        if (callback == nullptr || (active.first.isZero() && active.second.isZero()))
            return;
        juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
        in.clear();
        callback->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2,
                                                    blockSize, {});
    }

private:
    FakeServer& server;
    std::pair<juce::BigInteger, juce::BigInteger> asked, connected, active;
    int connectedAtCycle = 0;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class FakeDeviceType final : public juce::AudioIODeviceType
{
public:
    FakeDeviceType (const juce::String& name, FakeServer& serverToUse) : AudioIODeviceType (name), server (serverToUse) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "loop-a", "loop-b" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? getDeviceNames (false).indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        return new FakeDevice (output.isNotEmpty() ? output : input, getTypeName(), server);
    }

private:
    FakeServer& server;
};

// A probe on the fake server: it counts the cycles run since it joined, and its nudge has the
// current device look again at once.
class FakeProbe final : public JackChannelWatcher::Probe
{
public:
    FakeProbe (const FakeServer& serverToCount, std::function<void()> deviceLooksAgain, bool joins)
        : server (serverToCount), nudgeReachesDevice (std::move (deviceLooksAgain)), joined (joins),
          joinedAtCycle (serverToCount.cycles)
    {
    }

    int cyclesCounted() const override { return joined ? server.cycles - joinedAtCycle : -1; }
    bool couldNotJoin() const override { return ! joined; }
    void nudge() override
    {
        ++done;
        nudgeReachesDevice();
    }
    int nudgesDone() const override { return done; }
    void finish() override { finished = true; }
    bool hasFinished() const override { return finished; }

private:
    const FakeServer& server;
    std::function<void()> nudgeReachesDevice;
    const bool joined;
    const int joinedAtCycle;
    int done = 0;
    bool finished = false;
};

// A manager with only the fake type (added before anything makes the default types), opened on
// its first device for two inputs and two outputs on the server given, and watched.
struct WatchedDevices
{
    explicit WatchedDevices (const char* typeName, FakeServer serverToRun = {}, bool probesJoin = true)
        : server (std::move (serverToRun))
    {
        manager.addAudioDeviceType (std::make_unique<FakeDeviceType> (typeName, server));
        manager.initialise (2, 2, nullptr, false);
        watcher = std::make_unique<JackChannelWatcher> (manager, 2, 2, [this, probesJoin]
        {
            ++probesMade;
            return std::make_unique<FakeProbe> (server, [this] { device().lookAgain(); }, probesJoin);
        });
    }

    FakeDevice& device() { return dynamic_cast<FakeDevice&> (*manager.getCurrentAudioDevice()); }

    // The watcher's answers to a number of looks, each after a cycle of the server unless the
    // server runs none.
    std::vector<Action> looks (int count, bool cyclesRun = true)
    {
        std::vector<Action> actions;
        for (int i = 0; i < count; ++i)
        {
            if (cyclesRun)
            {
                ++server.cycles;
                device().runCycle();
            }
            actions.push_back (watcher->check());
        }
        return actions;
    }

    int opens() const { return (int) server.opensAsked.size(); }

    juce::ScopedJuceInitialiser_GUI gui;
    FakeServer server;
    juce::AudioDeviceManager manager;
    int probesMade = 0;
    std::unique_ptr<JackChannelWatcher> watcher;
};

std::map<Action, int> tally (const std::vector<Action>& actions)
{
    std::map<Action, int> counts;
    for (const auto action : actions)
        ++counts[action];
    return counts;
}
} // namespace

// Silent, or playing its inputs into no output: either way a device short of channels, whose
// connections are there. It looks again once a cycle has run since the connections were made,
// and then plays: no re-open.
TEST (JackChannelWatcher, HasAShortDeviceLookAgainOnceACycleHasRunAndLeavesItOnceItPlays)
{
    for (const bool inputsShowEarly : { false, true })
    {
        SCOPED_TRACE (inputsShowEarly ? "the early looks show the inputs" : "the early looks show no channel");
        FakeServer server;
        server.earlyLooksShowInputs = inputsShowEarly;
        WatchedDevices devices ("JACK", server);
        ASSERT_TRUE (devices.device().isPlaying());

        // The first look only notes the shortage, the second starts the probe, which must count
        // two cycles before the nudge.
        EXPECT_EQ (devices.looks (6), (std::vector<Action> { Action::none, Action::probeStarted, Action::none,
                                                             Action::nudged, Action::none, Action::none }));
        EXPECT_EQ (devices.opens(), 1);
        EXPECT_FALSE (devices.device().getActiveOutputChannels().isZero());

        // Once sound has come, connections the user takes away by hand stay away.
        devices.device().disconnectByHand();
        EXPECT_EQ (devices.looks (4), std::vector<Action> (4, Action::none));
        EXPECT_EQ (devices.probesMade, 1);
    }
}

// A server whose cycles do not come has every look wait: no nudge before a cycle has passed, and
// no re-open, which would only make the connections anew.
TEST (JackChannelWatcher, WaitsForTheServersCyclesInsteadOfReopening)
{
    WatchedDevices devices ("JACK");
    const auto stalled = devices.looks (40, false);
    EXPECT_EQ (tally (stalled), (std::map<Action, int> { { Action::none, 39 }, { Action::probeStarted, 1 } }));
    EXPECT_EQ (devices.opens(), 1);

    // Cycles again: it plays after one nudge.
    const auto resumed = devices.looks (4);
    EXPECT_EQ (tally (resumed), (std::map<Action, int> { { Action::none, 3 }, { Action::nudged, 1 } }));
    EXPECT_EQ (devices.opens(), 1);
}

// Opens that fail to make their connections (all, or the outputs, which leaves the device playing
// its inputs) are re-opened, after more looks each time, a few times at most; a device whose
// re-open connects plays from then on, and one that none connects is left as it plays.
TEST (JackChannelWatcher, ReopensADeviceWhoseConnectionsAreMissingAFewTimesBackingOff)
{
    struct Case
    {
        const char* what;
        int opensFailing;
        bool failingOpensConnectInputs;
        int reopens;
        bool leftShort;
    };
    const Case cases[] = {
        { "the first open connects nothing", 1, false, 1, false },
        { "no open connects anything", 1000, false, 3, true },
        { "no open connects the outputs", 1000, true, 3, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeServer server;
        server.opensFailingToConnect = c.opensFailing;
        server.failingOpensConnectInputs = c.failingOpensConnectInputs;
        WatchedDevices devices ("JACK", server);

        const auto actions = devices.looks (200);
        const auto counts = tally (actions);
        EXPECT_EQ (counts.count (Action::reopened) ? counts.at (Action::reopened) : 0, c.reopens);
        EXPECT_EQ (devices.opens(), 1 + c.reopens);
        EXPECT_EQ (counts.count (Action::leftAsItPlays) ? counts.at (Action::leftAsItPlays) : 0, c.leftShort ? 1 : 0);
        EXPECT_EQ (devices.device().getActiveOutputChannels().isZero(), c.leftShort);

        // Each re-open comes after twice as many nudges as the one before: 2, 4, 8, then 16 before
        // the device is left.
        std::vector<int> nudgesBefore { 0 };
        for (const auto action : actions)
        {
            if (action == Action::nudged)
                ++nudgesBefore.back();
            if (action == Action::reopened || action == Action::leftAsItPlays)
                nudgesBefore.push_back (0);
        }
        const auto expected = c.leftShort ? std::vector<int> { 2, 4, 8, 16, 0 } : std::vector<int> { 2, 1 };
        EXPECT_EQ (nudgesBefore, expected);

        // Every open asks for what the setup asks for.
        for (const auto& asked : devices.server.opensAsked)
        {
            EXPECT_EQ (asked.first.countNumberOfSetBits(), 2);
            EXPECT_EQ (asked.second.countNumberOfSetBits(), 2);
        }
    }
}

// Where no probe can join the server, the re-opens alone are tried, as far apart and as few.
TEST (JackChannelWatcher, WithoutAProbeReopensAFewTimesBackingOff)
{
    WatchedDevices devices ("JACK", {}, false);
    const auto actions = devices.looks (200);
    std::vector<size_t> reopenedAt;
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i] == Action::reopened || actions[i] == Action::leftAsItPlays)
            reopenedAt.push_back (i);

    ASSERT_EQ (reopenedAt.size(), 4u);
    EXPECT_EQ (actions[reopenedAt.back()], Action::leftAsItPlays);
    for (size_t i = 2; i < reopenedAt.size(); ++i)
        EXPECT_GT (reopenedAt[i] - reopenedAt[i - 1], reopenedAt[i - 1] - reopenedAt[i - 2]);
    EXPECT_EQ (devices.opens(), 4);
    EXPECT_EQ (devices.probesMade, 1);
}

// Another device chosen afterwards may be made at the address of the one it replaces; it is
// watched afresh all the same, with a probe of its own.
TEST (JackChannelWatcher, WatchesADeviceChosenAfterSoundCame)
{
    WatchedDevices devices ("JACK");
    devices.looks (6);
    ASSERT_EQ (devices.probesMade, 1);

    auto setup = devices.manager.getAudioDeviceSetup();
    setup.inputDeviceName = setup.outputDeviceName = "loop-b";
    ASSERT_EQ (devices.manager.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_EQ (devices.device().getName(), "loop-b");

    EXPECT_EQ (devices.looks (4), (std::vector<Action> { Action::none, Action::probeStarted, Action::none, Action::nudged }));
    EXPECT_EQ (devices.probesMade, 2);
    EXPECT_FALSE (devices.device().getActiveOutputChannels().isZero());
}

TEST (JackChannelWatcher, LeavesAloneOtherDevicesAndThoseWithTheirChannels)
{
    struct Case
    {
        const char* what;
        const char* type;
        std::function<void (FakeDevice&)> beforeTheSecondLook;
    };
    // (The server runs no cycle: a device that shows its channels has called no callback yet.)
    const Case cases[] = {
        { "a silent device of another type", "ALSA", [] (FakeDevice&) {} },
        { "a JACK device whose later look found its channels", "JACK",
          [] (FakeDevice& d) { d.runCycle(), d.lookAgain(); } },
        { "a JACK device the manager stopped", "JACK", [] (FakeDevice& d) { d.stop(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WatchedDevices devices (c.type);
        devices.watcher->check();
        ++devices.server.cycles;
        c.beforeTheSecondLook (devices.device());
        EXPECT_EQ (devices.looks (3, false), std::vector<Action> (3, Action::none));
        EXPECT_EQ (devices.opens(), 1);
        EXPECT_EQ (devices.probesMade, 0);
    }
}

// The count runs on the audio thread; what the watcher writes is added to the output by the
// manager, so it must be silence.
TEST (JackChannelWatcher, CountsCallbacksInRealTimeAndAddsSilence)
{
    WatchedDevices devices ("JACK");
    ++devices.server.cycles;
    devices.device().lookAgain();
    juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
    in.clear();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 0.5f, blockSize);

    {
        testsupport::RealtimeGuard guard;
        devices.watcher->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(),
                                                           2, blockSize, {});
    }
    EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f);

    // The callback counted, the device is left alone when its channels go.
    devices.watcher->check();
    devices.device().disconnectByHand();
    EXPECT_EQ (devices.looks (3, false), std::vector<Action> (3, Action::none));
    EXPECT_EQ (devices.probesMade, 0);
}
