#include "App/Jack/JackChannelWatcher.h"

#include "support/FakeAudioDevice.h"
#include "support/RealtimeGuard.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The watcher against the fake device that shows its channels late, as the framework's JACK device
// does when its looks at the connections come too early. Each look is taken by calling the
// watcher's check, and each server cycle by the test, so that no test waits on a timer.
namespace
{
using Action = JackChannelWatcher::Action;
using testsupport::FakeAudioDevice;
using testsupport::FakeAudioServer;
using testsupport::FakeDeviceType;
using testsupport::jackTypeName;
constexpr int blockSize = FakeAudioDevice::blockSize;

// What the test sees of a probe, also once the watcher has let it go.
struct ProbeRecord
{
    int nudgesAsked = 0, nudgesDone = 0;
    bool askedToFinish = false, destroyed = false;
    int probesLetGoBeforeItsAsk = 0; // of all the watcher made, when it was asked to finish
};

// A probe on the fake server: it counts the cycles run since it joined, and each nudge has the
// current device look again, at once or, with nudges held, when the test lets them through.
class FakeProbe final : public JackProbe
{
public:
    FakeProbe (const FakeAudioServer& serverToCount, std::function<void()> deviceLooksAgain, bool joins,
               const bool& holdNudges, const bool& leaveWhenAsked, std::shared_ptr<ProbeRecord> recordToKeep,
               int& probesLetGo)
        : server (serverToCount), nudgeReachesDevice (std::move (deviceLooksAgain)), joined (joins),
          joinedAtCycle (serverToCount.cycles), nudgesHeld (holdNudges), leaves (leaveWhenAsked),
          record (std::move (recordToKeep)), lettingGo (probesLetGo)
    {
    }

    ~FakeProbe() override
    {
        record->destroyed = true;
        ++lettingGo;
    }

    int cyclesCounted() const override { return joined ? server.cycles - joinedAtCycle : -1; }
    bool couldNotJoin() const override { return ! joined; }
    void nudge() override
    {
        ++record->nudgesAsked;
        if (! nudgesHeld)
            letNudgesThrough();
    }
    int nudgesDone() const override { return record->nudgesDone; }
    void finish() override
    {
        record->askedToFinish = true;
        record->probesLetGoBeforeItsAsk = lettingGo;
    }
    bool hasFinished() const override { return record->askedToFinish && leaves; }

    void letNudgesThrough()
    {
        for (; record->nudgesDone < record->nudgesAsked; ++record->nudgesDone)
            nudgeReachesDevice();
    }

private:
    const FakeAudioServer& server;
    std::function<void()> nudgeReachesDevice;
    const bool joined;
    const int joinedAtCycle;
    const bool& nudgesHeld;
    const bool& leaves;
    std::shared_ptr<ProbeRecord> record;
    int& lettingGo;
};

// A look at the fake server, over as soon as the server answers, offering its devices where it
// does; the looks given up while under way are counted.
struct FakeServerLook final : public JackOfferLook
{
    struct Server
    {
        bool answers = true, offersDevices = true;
        int looksMade = 0, looksGivenUp = 0;
    };

    explicit FakeServerLook (Server& serverToLookAt) : server (serverToLookAt) {}
    bool isOver() override { return server.answers; }
    bool offers (const juce::String&, const juce::String&) override { return server.answers && server.offersDevices; }
    void giveUp() override
    {
        if (! isOver())
            ++server.looksGivenUp;
    }

    Server& server;
};

// A manager with only the fake type (added before anything makes the default types), opened for
// two inputs and two outputs on the server given, on the device saved (where given, as the app
// opens the one it saved) or else its first, and watched.
struct WatchedDevices
{
    explicit WatchedDevices (const juce::String& typeName, FakeAudioServer serverToRun = {}, bool joining = true,
                             const juce::XmlElement* saved = nullptr, bool typeChosenWithoutDevices = false)
        : server (std::move (serverToRun)), probesJoin (joining)
    {
        manager.addAudioDeviceType (std::make_unique<FakeDeviceType> (typeName, server));
        manager.initialise (2, 2, saved, false);
        tap = std::make_unique<DeviceTap> (manager);
        watcher = std::make_unique<JackChannelWatcher> (manager, *tap, 2, 2, [this]
        {
            probes.push_back (std::make_shared<ProbeRecord>());
            auto probe = std::make_unique<FakeProbe> (server, [this] { device().lookAgain(); }, probesJoin, nudgesHeld,
                                                      probesLeave, probes.back(), probesLetGo);
            latestProbe = probe.get();
            return probe;
        }, [this]
        {
            ++lookedAt.looksMade;
            return std::make_unique<FakeServerLook> (lookedAt);
        }, [this] (const juce::String& line) { said.add (line); }, typeChosenWithoutDevices,
           [this] (bool chosen) { typeChosenKept = chosen; });
    }

    FakeAudioDevice& device() { return dynamic_cast<FakeAudioDevice&> (*manager.getCurrentAudioDevice()); }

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
    int probesMade() const { return (int) probes.size(); }

    // Every probe but the one in use was asked to leave, and once it had, let go.
    void expectEveryProbeRetiredBut (const ProbeRecord* inUse)
    {
        for (const auto& probe : probes)
        {
            if (probe.get() == inUse)
                continue;
            EXPECT_TRUE (probe->askedToFinish);
            EXPECT_TRUE (probe->destroyed);
        }
    }

    juce::ScopedJuceInitialiser_GUI gui;
    FakeAudioServer server;
    bool probesJoin;
    bool nudgesHeld = false;
    bool probesLeave = true; // as soon as asked; not on a server that does not answer
    int probesLetGo = 0;
    FakeServerLook::Server lookedAt;
    juce::StringArray said;
    std::optional<bool> typeChosenKept; // as last told, where told
    juce::AudioDeviceManager manager;
    std::vector<std::shared_ptr<ProbeRecord>> probes;
    FakeProbe* latestProbe = nullptr;
    std::unique_ptr<DeviceTap> tap;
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
        FakeAudioServer server;
        server.earlyLooksShowInputs = inputsShowEarly;
        WatchedDevices devices (jackTypeName, server);
        ASSERT_TRUE (devices.device().isPlaying());

        // The first look only notes the shortage, the second starts the probe, which must count
        // two cycles before the nudge.
        EXPECT_EQ (devices.looks (6), (std::vector<Action> { Action::none, Action::probeStarted, Action::none,
                                                             Action::nudged, Action::none, Action::none }));
        EXPECT_EQ (devices.opens(), 1);
        EXPECT_FALSE (devices.device().getActiveOutputChannels().isZero());
        // Its probe left the server once the device played.
        devices.expectEveryProbeRetiredBut (nullptr);

        // Once sound has come, connections the user takes away by hand stay away.
        devices.device().disconnectByHand();
        EXPECT_EQ (devices.looks (4), std::vector<Action> (4, Action::none));
        EXPECT_EQ (devices.probesMade(), 1);
    }
}

// A nudge under way (on a slow server each call to it waits for a cycle) is waited for, however
// many cycles it takes: a nudge more would only come before the device's look at the first.
TEST (JackChannelWatcher, WaitsForANudgeUnderWayBeforeAnother)
{
    WatchedDevices devices (jackTypeName);
    devices.nudgesHeld = true;
    EXPECT_EQ (devices.looks (4), (std::vector<Action> { Action::none, Action::probeStarted, Action::none, Action::nudged }));
    EXPECT_EQ (devices.looks (20), std::vector<Action> (20, Action::none));
    EXPECT_EQ (devices.probes.back()->nudgesAsked, 1);

    devices.latestProbe->letNudgesThrough();
    EXPECT_EQ (devices.looks (3), std::vector<Action> (3, Action::none));
    EXPECT_FALSE (devices.device().getActiveOutputChannels().isZero());
    EXPECT_EQ (devices.opens(), 1);
    devices.expectEveryProbeRetiredBut (nullptr);
}

// A server whose cycles do not come has every look wait: no nudge before a cycle has passed, and
// no re-open, which would only make the connections anew.
TEST (JackChannelWatcher, WaitsForTheServersCyclesInsteadOfReopening)
{
    WatchedDevices devices (jackTypeName);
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
        FakeAudioServer server;
        server.opensFailingToConnect = c.opensFailing;
        server.failingOpensConnectInputs = c.failingOpensConnectInputs;
        WatchedDevices devices (jackTypeName, server);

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

// Where no probe can join the server (one whose cycles are so late that it refuses new clients),
// a re-open would have its new open refused too and leave no device at all: the device is left
// open as it plays, and a probe is tried again every few seconds until one joins, whose nudge has
// it play.
TEST (JackChannelWatcher, WithoutAProbeKeepsTheDeviceAndTriesAProbeAgain)
{
    WatchedDevices devices (jackTypeName, {}, false);
    const auto refused = devices.looks (200);
    EXPECT_EQ (tally (refused).count (Action::reopened), 0u);
    EXPECT_EQ (tally (refused).count (Action::leftAsItPlays), 0u);
    EXPECT_EQ (devices.opens(), 1);
    ASSERT_TRUE (devices.device().isPlaying());

    // Tried again, a few seconds apart (16 looks and more): not at every look.
    std::vector<size_t> probedAt;
    for (size_t i = 0; i < refused.size(); ++i)
        if (refused[i] == Action::probeStarted)
            probedAt.push_back (i);
    ASSERT_GE (probedAt.size(), 3u);
    for (size_t i = 1; i < probedAt.size(); ++i)
        EXPECT_GT (probedAt[i] - probedAt[i - 1], 16u);
    devices.expectEveryProbeRetiredBut (devices.probes.back().get());

    // The server takes clients again: the next probe joins and its nudge finds the connections.
    devices.probesJoin = true;
    const auto taken = devices.looks (40);
    EXPECT_EQ (tally (taken).count (Action::nudged), 1u);
    EXPECT_FALSE (devices.device().getActiveOutputChannels().isZero());
    EXPECT_EQ (devices.opens(), 1);
}

// Another device chosen afterwards may be made at the address of the one it replaces; it is
// watched afresh all the same, with a probe of its own.
TEST (JackChannelWatcher, WatchesADeviceChosenAfterSoundCame)
{
    WatchedDevices devices (jackTypeName);
    devices.looks (6);
    ASSERT_EQ (devices.probesMade(), 1);

    auto setup = devices.manager.getAudioDeviceSetup();
    setup.inputDeviceName = setup.outputDeviceName = "loop-b";
    ASSERT_EQ (devices.manager.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_EQ (devices.device().getName(), "loop-b");

    EXPECT_EQ (devices.looks (4), (std::vector<Action> { Action::none, Action::probeStarted, Action::none, Action::nudged }));
    EXPECT_EQ (devices.probesMade(), 2);
    EXPECT_FALSE (devices.device().getActiveOutputChannels().isZero());
}

TEST (JackChannelWatcher, LeavesAloneOtherDevicesAndThoseWithTheirChannels)
{
    struct Case
    {
        const char* what;
        juce::String type;
        std::function<void (FakeAudioDevice&)> beforeTheSecondLook;
    };
    // (The server runs no cycle: a device that shows its channels has called no callback yet.)
    const Case cases[] = {
        { "a silent device of another type", "ALSA", [] (FakeAudioDevice&) {} },
        { "a JACK device whose later look found its channels", jackTypeName,
          [] (FakeAudioDevice& d) { d.runCycle(), d.lookAgain(); } },
        { "a JACK device the manager stopped", jackTypeName, [] (FakeAudioDevice& d) { d.stop(); } },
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
        EXPECT_EQ (devices.probesMade(), 0);
    }
}

// The tap's count runs on the audio thread; what it writes is added to the output by the manager,
// so it must be silence. The watcher learns from it that sound came.
TEST (JackChannelWatcher, LearnsOfCallbacksFromTheTapWhichCountsThemInRealTimeAndAddsSilence)
{
    WatchedDevices devices (jackTypeName);
    ++devices.server.cycles;
    devices.device().lookAgain();
    juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
    in.clear();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 0.5f, blockSize);

    {
        testsupport::RealtimeGuard guard;
        devices.tap->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2,
                                                       blockSize, {});
    }
    EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f);

    // The callback counted, the device is left alone when its channels go.
    devices.watcher->check();
    devices.device().disconnectByHand();
    EXPECT_EQ (devices.looks (3, false), std::vector<Action> (3, Action::none));
    EXPECT_EQ (devices.probesMade(), 0);
}

// A JACK device the server let go (it stopped, or dropped the app's client: the device is closed
// and stays the manager's) is made again as it was chosen, once a look at the server finds it
// offering the device again: the look is tried every few seconds, and one that comes to nothing
// (a server that does not answer) is given up and tried again. The device made is watched afresh.
TEST (JackChannelWatcher, MakesADeviceTheServerLetGoAgainOnceTheServerOffersIt)
{
    struct Case
    {
        const char* what;
        bool answersAtFirst, offersAtFirst;
        int looksBeforeTheServerIsBack; // with the first look under way (or over)
        int looksMadeAtMost;
    };
    const Case cases[] = {
        { "the server takes clients at once", true, true, 0, 1 },
        { "no server for a while", true, false, 30, 3 },
        { "a server that does not answer for a while", false, false, 60, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WatchedDevices devices (jackTypeName);
        devices.looks (6);
        ASSERT_FALSE (devices.device().getActiveOutputChannels().isZero());
        devices.looks (2); // sound came: the device is left alone

        devices.lookedAt = { c.answersAtFirst, c.offersAtFirst, 0, 0 };
        devices.device().close(); // as the framework's device, when the server shuts its client down
        const auto waiting = devices.looks (c.looksBeforeTheServerIsBack + 1, false);
        EXPECT_EQ (waiting.front(), Action::serverLookStarted);
        EXPECT_EQ (tally (waiting).count (Action::rejoined), 0u);
        EXPECT_EQ (devices.opens(), 1);

        devices.lookedAt.answers = devices.lookedAt.offersDevices = true;
        const auto back = devices.looks (40, false);
        EXPECT_EQ (tally (back)[Action::rejoined], 1);
        EXPECT_EQ (devices.opens(), 2);
        EXPECT_TRUE (devices.device().isOpen());
        EXPECT_TRUE (devices.device().isPlaying());
        EXPECT_LE (devices.lookedAt.looksMade, c.looksMadeAtMost);

        // Made again, it is watched as any device opened afresh: short, it is nudged.
        EXPECT_EQ (tally (devices.looks (6))[Action::nudged], 1);
    }
}

// A re-open the server did not answer in time leaves the device chosen but closed: the next look
// waits a few seconds, as after a look that did not find the device, and then opens it (a server
// late to answer holds the message thread once every few seconds, not at every look).
TEST (JackChannelWatcher, WaitsBeforeLookingAgainWhereTheServerLeftAReopenUnanswered)
{
    WatchedDevices devices (jackTypeName);
    devices.looks (6);
    devices.looks (2); // sound came: the device is left alone

    devices.server.opensLeftClosed = 1;
    devices.device().close(); // let go by the server
    EXPECT_EQ (devices.looks (2, false), (std::vector<Action> { Action::serverLookStarted, Action::rejoined }));
    ASSERT_FALSE (devices.device().isOpen());

    EXPECT_EQ (tally (devices.looks (12, false)).count (Action::serverLookStarted), 0u) << "looked again at once";
    EXPECT_EQ (devices.lookedAt.looksMade, 1);
    EXPECT_EQ (tally (devices.looks (40, false))[Action::rejoined], 1);
    EXPECT_TRUE (devices.device().isOpen());
    EXPECT_EQ (devices.opens(), 3);
}

// The JACK device chosen that could not be opened as the app started (no server ran): the manager
// holds no device, only the choice in its saved state. It is opened as chosen once a look finds a
// server offering it.
TEST (JackChannelWatcher, OpensTheChosenDeviceThatCouldNotBeOpenedOnceTheServerOffersIt)
{
    FakeAudioServer none;
    none.offersDevices = false;
    juce::XmlElement chosen ("DEVICESETUP");
    chosen.setAttribute ("deviceType", jackTypeName);
    chosen.setAttribute ("audioInputDeviceName", "loop-b");
    chosen.setAttribute ("audioOutputDeviceName", "loop-b");
    WatchedDevices devices (jackTypeName, none, true, &chosen);
    ASSERT_EQ (devices.manager.getCurrentAudioDevice(), nullptr);

    devices.lookedAt = { true, false, 0, 0 };
    const auto waiting = devices.looks (20, false);
    EXPECT_EQ (waiting.front(), Action::serverLookStarted);
    EXPECT_EQ (tally (waiting).count (Action::rejoined), 0u);
    EXPECT_EQ (devices.opens(), 0);

    devices.server.offersDevices = devices.lookedAt.offersDevices = true;
    EXPECT_EQ (tally (devices.looks (20, false))[Action::rejoined], 1) << "the chosen device was not opened";
    ASSERT_NE (devices.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.device().getName(), "loop-b");
    EXPECT_TRUE (devices.device().isPlaying());
    EXPECT_EQ (devices.opens(), 1);
}

// The JACK type chosen where no server offered a device (the manager holds the type alone, and
// saves it so): once a look finds a server, its default device is opened, as chosen and saved; a
// user's choice of no device where the server offered some is left as it is.
TEST (JackChannelWatcher, OpensTheTypesDefaultDeviceOnceAServerOffersOneWhereNoneWasOffered)
{
    FakeAudioServer none;
    none.offersDevices = false;
    juce::XmlElement typeAlone ("DEVICESETUP");
    typeAlone.setAttribute ("deviceType", jackTypeName);
    WatchedDevices devices (jackTypeName, none, true, &typeAlone);
    ASSERT_EQ (devices.manager.getCurrentAudioDevice(), nullptr);

    devices.lookedAt = { true, false, 0, 0 };
    const auto waiting = devices.looks (20, false);
    EXPECT_EQ (waiting.front(), Action::serverLookStarted);
    EXPECT_EQ (tally (waiting).count (Action::rejoined), 0u);
    EXPECT_EQ (devices.opens(), 0);
    EXPECT_EQ (devices.said, juce::StringArray ("no JACK server offers a device yet: the app opens by itself the first "
                                                "one a JACK server offers, as chosen."));

    devices.server.offersDevices = devices.lookedAt.offersDevices = true;
    EXPECT_EQ (tally (devices.looks (20, false))[Action::rejoined], 1) << "the type's default device was not opened";
    ASSERT_NE (devices.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.device().getName(), "loop-a");
    EXPECT_TRUE (devices.device().isPlaying());
    const auto saved = devices.manager.createStateXml();
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("deviceType"), jackTypeName);
    EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), "loop-a");

    // No device chosen where the server offers them: the user's.
    auto noDevice = devices.manager.getAudioDeviceSetup();
    noDevice.inputDeviceName = noDevice.outputDeviceName = {};
    devices.manager.setAudioDeviceSetup (noDevice, true);
    EXPECT_EQ (tally (devices.looks (40, false)).count (Action::rejoined), 0u);
    EXPECT_EQ (devices.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.said.size(), 1);
}

// The JACK type chosen where no server offered a device, and a user's "<< none >>" chosen among
// the devices offered, save the same setup: the type alone. What tells them apart is kept by the
// app over a quit (as the watcher tells it), so that a start on a server offering devices opens
// its first one for the former, saved as chosen, and nothing for the latter. Kept beside another
// choice, it means nothing and is let go at once.
TEST (JackChannelWatcher, KeepsOverAQuitWhetherTheTypeAloneWasChosenWhereNoDeviceWasOffered)
{
    juce::XmlElement typeAlone ("DEVICESETUP");
    typeAlone.setAttribute ("deviceType", jackTypeName);
    juce::XmlElement deviceChosen (typeAlone);
    deviceChosen.setAttribute ("audioInputDeviceName", "loop-b");
    deviceChosen.setAttribute ("audioOutputDeviceName", "loop-b");
    FakeAudioServer none, offering;
    none.offersDevices = false;

    struct Run
    {
        const juce::XmlElement* saved;
        bool offered;
        int looksBeforeTheQuit = 20; // none: quit within a second of the choice
    };
    struct Case
    {
        const char* what;
        Run first; // the run in which the choice is made, and the app quits
        std::optional<bool> keptAtTheQuit;
        const char* openedAtTheNextStart; // on a server offering devices; null: none
    };
    const Case cases[] {
        { "the type chosen where no server offered a device", { &typeAlone, false }, true, "loop-a" },
        { "\"<< none >>\" chosen among the devices offered", { nullptr, true }, std::nullopt, nullptr },
        { "the type chosen where no server offered a device, the app quitting before the watcher looked",
          { &typeAlone, false, 0 }, true, "loop-a" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<juce::XmlElement> saved;
        std::optional<bool> kept;
        {
            WatchedDevices first (jackTypeName, c.first.offered ? offering : none, true, c.first.saved);
            first.lookedAt.offersDevices = c.first.offered;
            if (c.first.saved == nullptr)
            {
                auto noDevice = first.manager.getAudioDeviceSetup();
                noDevice.inputDeviceName = noDevice.outputDeviceName = {};
                ASSERT_EQ (first.manager.setAudioDeviceSetup (noDevice, true), "");
            }
            first.looks (c.first.looksBeforeTheQuit, false);
            // As the app ends.
            first.watcher->keepTheChoiceAsTheAppEnds();
            ASSERT_EQ (first.manager.getCurrentAudioDevice(), nullptr);
            EXPECT_EQ (first.typeChosenKept, c.keptAtTheQuit);
            saved = first.manager.createStateXml();
            kept = first.typeChosenKept;
        }
        ASSERT_NE (saved, nullptr);

        WatchedDevices next (jackTypeName, offering, true, saved.get(), kept.value_or (false));
        ASSERT_EQ (next.manager.getCurrentAudioDevice(), nullptr);
        const auto actions = next.looks (40, false);
        if (c.openedAtTheNextStart == nullptr)
        {
            EXPECT_EQ (next.manager.getCurrentAudioDevice(), nullptr);
            EXPECT_EQ (next.lookedAt.looksMade, 0);
            EXPECT_FALSE (next.typeChosenKept.has_value());
            continue;
        }
        EXPECT_EQ (tally (actions)[Action::rejoined], 1) << "the type's first device was not opened";
        ASSERT_NE (next.manager.getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (next.device().getName(), c.openedAtTheNextStart);
        const auto savedNext = next.manager.createStateXml();
        ASSERT_NE (savedNext, nullptr);
        EXPECT_EQ (savedNext->getStringAttribute ("audioOutputDeviceName"), c.openedAtTheNextStart);
        EXPECT_EQ (next.typeChosenKept, false) << "still kept once its device opened";
        EXPECT_EQ (next.said, juce::StringArray()) << "a server offered a device";
    }

    // Kept beside another choice (a device, another type): let go at once, the choice left as it is.
    juce::XmlElement otherType (deviceChosen);
    otherType.setAttribute ("deviceType", "ALSA");
    struct Stale
    {
        const char* what;
        const juce::XmlElement& saved;
    };
    for (const auto& [what, staleBeside] : { Stale { "beside a device chosen", deviceChosen }, Stale { "beside another type", otherType } })
    {
        SCOPED_TRACE (what);
        WatchedDevices stale (staleBeside.getStringAttribute ("deviceType"), offering, true, &staleBeside, true);
        EXPECT_EQ (stale.typeChosenKept, false);
        stale.looks (40, false);
        EXPECT_EQ (stale.device().getName(), "loop-b");
        EXPECT_EQ (stale.lookedAt.looksMade, 0);
    }
}

// A look under way at a server that does not answer holds a helper waiting on it: it is given up
// at once when another device is chosen meanwhile, and as the watcher ends (the app's quit).
TEST (JackChannelWatcher, GivesUpALookUnderWayWhenAnotherDeviceIsChosenOrAsItEnds)
{
    for (const bool anotherChosen : { true, false })
    {
        SCOPED_TRACE (anotherChosen ? "another device chosen" : "the watcher ends");
        WatchedDevices devices (jackTypeName);
        devices.looks (8); // it plays, and is left alone
        devices.lookedAt = { false, false, 0, 0 };
        devices.device().close(); // the server let it go
        ASSERT_EQ (devices.looks (3, false).front(), Action::serverLookStarted);
        ASSERT_EQ (devices.lookedAt.looksGivenUp, 0);

        if (anotherChosen)
        {
            auto setup = devices.manager.getAudioDeviceSetup();
            setup.inputDeviceName = setup.outputDeviceName = "loop-b";
            ASSERT_EQ (devices.manager.setAudioDeviceSetup (setup, true), juce::String());
            devices.watcher->check();
        }
        else
        {
            devices.watcher = nullptr;
        }
        EXPECT_EQ (devices.lookedAt.looksGivenUp, 1) << "the look under way was left to wait on the server";
        EXPECT_EQ (devices.lookedAt.looksMade, 1);
    }
}

// On a server that does not answer, probes asked to leave stay until they are ended, a moment after
// their ask. As the watcher ends (the app's quit, which a watchdog ends 3 s after), every probe it
// holds, the one in use too, is asked to leave before any is let go, so that their moments run
// together rather than one after another.
TEST (JackChannelWatcher, AsksEveryProbeToLeaveBeforeLettingAnyGoAsItEnds)
{
    WatchedDevices devices (jackTypeName);
    devices.probesLeave = false;
    for (const char* other : { "loop-b", "loop-a" })
    {
        devices.looks (2); // short: a probe joins
        auto setup = devices.manager.getAudioDeviceSetup();
        setup.inputDeviceName = setup.outputDeviceName = other;
        ASSERT_EQ (devices.manager.setAudioDeviceSetup (setup, true), juce::String());
    }
    devices.looks (2);
    ASSERT_EQ (devices.probesMade(), 3);
    EXPECT_EQ (devices.probesLetGo, 0) << "probes that did not leave were let go before the watcher's end";

    devices.watcher = nullptr;
    for (const auto& probe : devices.probes)
    {
        EXPECT_TRUE (probe->askedToFinish && probe->destroyed);
        EXPECT_EQ (probe->probesLetGoBeforeItsAsk, 0);
    }
}
