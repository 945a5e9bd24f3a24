#include "App/Device/DeviceChannelsCause.h"
#include "App/Device/DeviceTap.h"
#include "App/Jack/JackAudioDevice.h"
#include "App/Jack/JackAudioDeviceClient.h"
#include "App/Jack/JackChannelWatcher.h"
#include "App/Jack/JackClientThread.h"
#include "App/Jack/JackDeviceType.h"
#include "App/Jack/JackGraphProbe.h"
#include "App/Jack/JackServerLook.h"

#include "support/JackListeningClient.h"
#include "support/JackLoopback.h"
#include "support/PrivateSharedMemory.h"
#include "support/RealtimeGuard.h"
#include "support/ScopedEnvironment.h"
#include "support/ServerStopped.h"
#include "support/StandInJackHelper.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

// The app's JACK device type and device on a JACK server of the test's own. The lists come from
// the app's JACK helper alone; the device is the client "Hovrin Tarmel", a port for each channel of
// the client chosen, connected to it; its calls to the JACK library run on the client thread, and
// a server that does not answer holds none of them longer than its bound: what a late call leaves
// is let go once the server answers again.
namespace jackdevice
{
using Clock = std::chrono::steady_clock;
using LookTaken = JackDeviceType::LookTaken;

// A few times the 3 s the device's calls on the server are bounded by, for a loaded machine: what is
// waited for (a connection shown, a callback, a notice) comes within a few of the server's cycles.
constexpr int waitMs = 10000;
// A call promised to return within its bound, with room for a loaded machine: a call that waits on
// the server for good overruns it, one that keeps its bound does not.
constexpr auto boundWithRoom (int boundMs)
{
    return std::chrono::milliseconds (3 * boundMs);
}

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// Runs the message loop (where the device takes its notices) until the condition holds.
bool runMessagesUntil (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < waitMs && ! condition(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}

// A call on a thread of its own, timed, so that a call that waits on a stopped server for good
// fails the test instead of holding it; the thread is waited for as this goes (declare it before
// the server's stop, so that the server runs again first).
struct TimedCall
{
    explicit TimedCall (std::function<void()> call)
        : started (Clock::now()), done (std::async (std::launch::async, std::move (call)))
    {
    }

    // Whether it returned within the time given, and how long it took.
    bool returnedWithin (std::chrono::milliseconds time)
    {
        const bool returned = done.wait_for (time) == std::future_status::ready;
        seconds = secondsSince (started);
        return returned;
    }

    Clock::time_point started;
    std::future<void> done;
    double seconds = 0.0;
};

// What the device and its type say, one line each.
struct Said
{
    void add (const juce::String& line)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        lines.add (line);
    }
    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return lines;
    }

    std::mutex mutex;
    juce::StringArray lines;
};

// Counts the device's callbacks and starts, and notes the thread it is stopped on.
struct CountingCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            juce::FloatVectorOperations::clear (outputs[channel], numSamples);
        lastOutputs = numOutputs;
        if (callbacks == 0)
            startsAtFirstCallback = starts.load();
        ++callbacks;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override
    {
        ++stops;
        stoppedOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    }

    std::atomic<int> callbacks { 0 }, lastOutputs { 0 }, starts { 0 }, stops { 0 }, startsAtFirstCallback { 0 };
    std::atomic<bool> stoppedOnMessageThread { false };
};

// The test's server with a listening client (an input port: an output device), and the app's JACK
// type on it, as the app makes it.
struct JackOfTheTest
{
    bool start()
    {
        if (! server.startForCase())
            return false;
        serverChosen = std::make_unique<testsupport::ScopedEnvironment> ("JACK_DEFAULT_SERVER", server.getName());
        listener = std::make_unique<testsupport::ListeningClient> (server.getName());
        return listener->client != nullptr;
    }

    // The device chosen as the output device only: a client of this process connected both ways to
    // another of the same process holds a synchronous server.
    std::unique_ptr<juce::AudioIODevice> makeDevice()
    {
        return std::unique_ptr<juce::AudioIODevice> (type.createDevice ("quarvo-listener", {}));
    }

    // Looked for, made and opened, as the manager opens it; null where it could not be.
    std::unique_ptr<juce::AudioIODevice> openDevice()
    {
        type.scanForDevices();
        auto device = makeDevice();
        if (device == nullptr)
            return nullptr;
        const auto error = device->open ({}, 1, testsupport::JackServer::sampleRate, testsupport::JackServer::period);
        EXPECT_EQ (error, "");
        return error.isEmpty() ? std::move (device) : nullptr;
    }

    // Opened and started at once, as the framework's device manager starts it, and played: null
    // (and a failure) where the open failed or no callback came.
    std::unique_ptr<juce::AudioIODevice> openAndPlay (CountingCallback& callback)
    {
        auto device = openDevice();
        if (device == nullptr)
            return nullptr;
        device->start (&callback);
        if (runMessagesUntil ([&] { return callback.callbacks > 0; }))
            return device;
        ADD_FAILURE() << "no callback within " << waitMs / 1000 << " s after " << callback.starts << " start(s)";
        return nullptr;
    }

    bool appsClientIsOnTheServer() const { return listener->hasClient ("Hovrin Tarmel"); }

    juce::ScopedJuceInitialiser_GUI gui;
    testsupport::JackServer server;
    std::unique_ptr<testsupport::ScopedEnvironment> serverChosen;
    std::unique_ptr<testsupport::ListeningClient> listener;
    Said said;
    JackClientThread clientThread;
    JackDeviceType type { clientThread, "quarvo-helper", "Hovrin Tarmel", [this] (const juce::String& line) { said.add (line); } };
};
using testsupport::ServerStopped;

// The lists: from the helper, the only client that joins for them, with what the server offers a
// device; a server that does not answer keeps them as they were, within the look's bound.
TEST (JackDeviceType, ListsThroughItsHelperAloneAndWithinItsBound)
{
    JackOfTheTest jack;
    if (! jack.start())
        return;
    jack.listener->takeClientsJoined();

    // The helper's word alone: a helper that names a client the server does not have has it listed,
    // and the server's own clients, which it does not name, are not.
    {
        const testsupport::StandInJackHelper elsewhere ("echo rate 44100; echo buffer-size 256; echo output-port elsewhere:capture_1; "
                                                        "echo input-port elsewhere:playback_1; echo answered");
        jack.type.scanForDevices();
        ASSERT_EQ (jack.type.getDeviceNames (true).joinIntoString (", "), "elsewhere") << "not the lists its helper gave";
        EXPECT_EQ (jack.type.getDeviceNames (false).joinIntoString (", "), "elsewhere");
        EXPECT_EQ (jack.type.listing().sampleRate, 44100.0);
        EXPECT_EQ (jack.type.listing().bufferSize, 256);
        EXPECT_EQ (jack.listener->takeClientsJoined(), juce::StringArray());
    }

    jack.type.scanForDevices();
    EXPECT_EQ (jack.type.lastLook(), LookTaken::answered);
    EXPECT_EQ (jack.type.getDeviceNames (false), juce::StringArray ("quarvo-listener"));
    EXPECT_EQ (jack.type.getDeviceNames (true), juce::StringArray());
    EXPECT_EQ (jack.type.listing().channelsOf ("quarvo-listener", false), juce::StringArray ("in"));
    EXPECT_EQ (jack.type.listing().sampleRate, testsupport::JackServer::sampleRate);
    EXPECT_EQ (jack.type.listing().bufferSize, testsupport::JackServer::period);
    EXPECT_EQ (jack.listener->takeClientsJoined(), juce::StringArray ("quarvo-helper"));

    // A device made is no client yet: it knows its channels and rate from the lists.
    const auto device = jack.makeDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getOutputChannelNames(), juce::StringArray ("in"));
    EXPECT_EQ (device->getAvailableSampleRates(), juce::Array<double> { (double) testsupport::JackServer::sampleRate });
    EXPECT_EQ (jack.listener->takeClientsJoined(), juce::StringArray());
    EXPECT_EQ (std::unique_ptr<juce::AudioIODevice> (jack.type.createDevice ("quarvo-elsewhere", {})), nullptr);

    {
        TimedCall scan ([&] { jack.type.scanForDevices(); });
        ServerStopped hung (jack.server.getProcessId());
        ASSERT_TRUE (hung.stopped);
        EXPECT_TRUE (scan.returnedWithin (boundWithRoom (JackDeviceType::lookBoundMs)))
            << "the scan on a stopped server was still waiting after " << scan.seconds << " s";
    }
    EXPECT_EQ (jack.type.lastLook(), LookTaken::unanswered);
    EXPECT_EQ (jack.type.getDeviceNames (false), juce::StringArray ("quarvo-listener"));
    EXPECT_EQ (jack.said.get(), juce::StringArray());
}

// Started as the framework's device manager starts it, at once after the open, the device plays
// only once its connections have shown, and then after a second start: so the processor behind it
// is prepared twice before its first block whatever the server's pace (a device that took its
// connections at the open where they had shown by then started once, and the first prepare's
// parameter ramps were heard only on a loaded machine).
TEST (JackAudioDevice, StartedAsItOpensPlaysOnlyAfterASecondStartOnceItsConnectionsShow)
{
    JackOfTheTest jack;
    if (! jack.start())
        return;
    CountingCallback callback;
    const auto device = jack.openAndPlay (callback);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (callback.startsAtFirstCallback, 2);
    EXPECT_EQ (jack.listener->connectionsOf ("quarvo-listener:in"), 1);
    device->close();
}

// Opened, the device is the app's client, with a port for each channel of the device chosen,
// connected as asked; it plays once the server shows the connection, and a connection taken away
// from outside restarts it on what is still connected. Closed, it leaves the server.
TEST (JackAudioDevice, IsTheAppsClientConnectedToTheDeviceChosenAndPlaysOnWhatIsConnected)
{
    JackOfTheTest jack;
    if (! jack.start())
        return;
    const auto device = jack.openDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->isOpen());
    EXPECT_TRUE (jack.appsClientIsOnTheServer());
    EXPECT_TRUE (jack.listener->hasPort ("Hovrin Tarmel:out_1"));
    EXPECT_TRUE (runMessagesUntil ([&] { return jack.listener->connectionsOf ("quarvo-listener:in") == 1; }))
        << "the device's connection did not show within " << waitMs / 1000 << " s";
    EXPECT_EQ (device->getCurrentSampleRate(), testsupport::JackServer::sampleRate);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), testsupport::JackServer::period);

    CountingCallback callback;
    device->start (&callback);
    ASSERT_TRUE (runMessagesUntil ([&] { return callback.callbacks > 2 && callback.lastOutputs == 1; }))
        << callback.callbacks << " callbacks in " << waitMs / 1000 << " s, the last with " << callback.lastOutputs << " outputs";
    EXPECT_EQ (device->getActiveOutputChannels(), juce::BigInteger (1));

    const int startsBefore = callback.starts;
    ASSERT_EQ (jack_disconnect (jack.listener->client, "Hovrin Tarmel:out_1", "quarvo-listener:in"), 0);
    ASSERT_TRUE (runMessagesUntil ([&] { return device->getActiveOutputChannels().isZero(); }))
        << "the connection taken away left the device as it was for " << waitMs / 1000 << " s";
    EXPECT_EQ (callback.starts, startsBefore + 1) << "not started again on the channels connected now";
    EXPECT_TRUE (device->isPlaying());

    device->close();
    EXPECT_FALSE (device->isOpen());
    EXPECT_EQ (callback.stops, callback.starts);
    EXPECT_FALSE (jack.appsClientIsOnTheServer());
    EXPECT_EQ (jack.said.get(), juce::StringArray());
}

// A server that does not answer as the device opens or closes (stopped, or hung) holds the call
// no longer than its bound; the app goes on without the device and says so in one line. Once the
// server runs again, what the late call left of the client is let go. At the quit nothing is
// waited for, and nothing said.
TEST (JackAudioDevice, AServerThatDoesNotAnswerHoldsNoCallPastItsBoundAndWhatItLeftGoesLater)
{
    JackOfTheTest jack;
    if (! jack.start())
        return;

    enum class Call
    {
        open,
        close,
        closeAtTheQuit
    };
    struct Case
    {
        const char* what;
        Call call;
        const char* said;
    };
    const Case cases[] {
        { "an open", Call::open,
          "the JACK server did not answer within 3 s as the app opened its audio device there (a server running late, or "
          "stopped): the app goes on without it." },
        { "a close", Call::close,
          "the JACK server did not answer as the app closed its audio device there (a server running late, or stopped); "
          "the app let the device go all the same." },
        { "a close as the app quits", Call::closeAtTheQuit, nullptr },
    };

    for (const auto& [what, call, said] : cases)
    {
        SCOPED_TRACE (what);
        // Just looked: the device opens without looking again, straight into the stopped server.
        jack.type.scanForDevices();
        auto device = jack.makeDevice();
        ASSERT_NE (device, nullptr);
        if (call != Call::open)
        {
            ASSERT_EQ (device->open ({}, 1, testsupport::JackServer::sampleRate, testsupport::JackServer::period), "");
        }
        if (call == Call::closeAtTheQuit)
            jack.clientThread.stopWaitingForCalls();

        juce::String error;
        {
            // A call that waited on the server for good would hold the test: past a few times the
            // call's bound the server runs again, so that it returns and fails on its time.
            ServerStopped hung (jack.server.getProcessId(), boundWithRoom (JackClientThread::callBoundMs));
            ASSERT_TRUE (hung.stopped);
            const auto before = Clock::now();
            if (call == Call::open)
            {
                error = device->open ({}, 1, testsupport::JackServer::sampleRate, testsupport::JackServer::period);
            }
            else
            {
                device->close();
            }
            const auto seconds = secondsSince (before);
            ASSERT_FALSE (hung.resumedByBound()) << what << " still waited on the stopped server when the test let it run again, "
                                                 << seconds << " s after the call";
            EXPECT_LT (seconds, call == Call::closeAtTheQuit ? 1.0 : 3.0 * JackClientThread::callBoundMs / 1000.0);
            EXPECT_GE (seconds, call == Call::closeAtTheQuit ? 0.0 : JackClientThread::callBoundMs / 1000.0 - 0.1);
        }
        EXPECT_FALSE (device->isOpen());
        // Not open, but no error either: it stays as chosen, for the channel watcher to open.
        EXPECT_EQ (error, "");
        EXPECT_EQ (jack.said.get(), said != nullptr ? juce::StringArray (said) : juce::StringArray());
        jack.said.lines.clear();

        // Once the late call has come back, what it left goes.
        std::promise<void> callsDone;
        jack.clientThread.post ([&callsDone] { callsDone.set_value(); });
        ASSERT_EQ (callsDone.get_future().wait_for (boundWithRoom (JackClientThread::callBoundMs)), std::future_status::ready)
            << "the late call did not come back once the server ran again";
        EXPECT_TRUE (runMessagesUntil ([&] { return ! jack.appsClientIsOnTheServer(); }))
            << "the client the late call left stayed on the server " << waitMs / 1000 << " s";
    }
}

// A server that stops serving the device (it ends, or drops the client) closes it on the message
// thread, its callback told, and says so once; the client is left to the library, so that neither
// the device's close nor the client thread's end waits on it (on a loaded machine a close could
// wait for good).
TEST (JackAudioDevice, AServerThatEndsClosesTheDeviceAndIsSaidOnce)
{
    JackOfTheTest jack;
    if (! jack.start())
        return;
    CountingCallback callback;
    const auto device = jack.openAndPlay (callback);
    ASSERT_NE (device, nullptr);

    jack.listener.reset();
    jack.server.stop();
    ASSERT_TRUE (runMessagesUntil ([&] { return ! device->isOpen(); })) << "the device stayed open " << waitMs / 1000 << " s";
    EXPECT_EQ (callback.stops, callback.starts);
    EXPECT_TRUE (callback.stoppedOnMessageThread);
    EXPECT_FALSE (device->isPlaying());
    EXPECT_EQ (jack.said.get(), juce::StringArray ("the JACK server stopped serving the app (it ended, or dropped the app's "
                                                   "client): the app plays nothing until it joins the server again, which "
                                                   "it does by itself once a server takes clients and offers the chosen "
                                                   "device again."));
    device->close();
    EXPECT_EQ (jack.said.get().size(), 1);
}

// A client of the test's with two inputs (in_1, in_2): a stereo output device.
struct StereoSink
{
    explicit StereoSink (const juce::String& serverName)
    {
        jack_status_t status {};
        client = jack_client_open (name, (jack_options_t) (JackNoStartServer | JackServerName), &status, serverName.toRawUTF8());
        if (client == nullptr)
            return;
        for (const auto* port : { "in_1", "in_2" })
            jack_port_register (client, port, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_activate (client);
    }
    ~StereoSink()
    {
        if (client != nullptr)
            jack_client_close (client);
    }
    StereoSink (const StereoSink&) = delete;
    StereoSink& operator= (const StereoSink&) = delete;

    static constexpr const char* name = "quarvo-stereo";
    jack_client_t* client = nullptr;
};

// The manager the app plays through, with the app's JACK type alone, on the test's server; and,
// where asked, the app's channel watcher over it (its looks through the app's helper).
struct ManagedJack
{
    explicit ManagedJack (JackOfTheTest& jack) : said ([&jack] (const juce::String& line) { jack.said.add (line); })
    {
        manager.addAudioDeviceType (std::make_unique<JackDeviceType> (jack.clientThread, "quarvo-helper", "Hovrin Tarmel", said));
        manager.initialise (0, 2, nullptr, false);
    }

    void watch()
    {
        watcher = std::make_unique<JackChannelWatcher> (
            manager, tap, 0, 2, [] { return std::make_unique<JackGraphProbe> ("quarvo-helper"); },
            [] { return std::make_unique<JackServerLook> ("quarvo-helper", "Hovrin Tarmel"); },
            [this] (const juce::String& line) { said (line); });
    }

    // The setup with the device chosen as output, and its outputs as ticked (all, where not given).
    juce::String choose (const juce::String& output, std::optional<int> outputsTicked = std::nullopt)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.inputDeviceName = {};
        setup.outputDeviceName = output;
        setup.useDefaultOutputChannels = ! outputsTicked.has_value();
        if (outputsTicked.has_value())
            setup.outputChannels = juce::BigInteger (*outputsTicked);
        return manager.setAudioDeviceSetup (setup, true);
    }

    juce::String saved (const char* attribute) const
    {
        const auto xml = manager.createStateXml();
        return xml != nullptr ? xml->getStringAttribute (attribute) : juce::String ("(nothing saved)");
    }

    bool playsOn (int outputs) const
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr && device->isOpen() && device->getActiveOutputChannels() == juce::BigInteger (outputs)
               && tap.callbacksSoFar() > 0;
    }

    const std::function<void (const juce::String&)> said;
    juce::AudioDeviceManager manager;
    DeviceTap tap { manager };
    std::unique_ptr<JackChannelWatcher> watcher;
};

// The outputs the user ticks in the dialog are saved as ticked as soon as they are chosen (the
// manager reads the device's active channels right after the open, before any connection shows),
// and the next start opens them so and connects them.
TEST (JackAudioDevice, OutputsTickedAreSavedAsTickedAndOpenedSoAtTheNextStart)
{
    JackOfTheTest jack;
    if (! jack.start())
        return;
    const StereoSink sink (jack.server.getName());
    ASSERT_NE (sink.client, nullptr);
    juce::String savedOutputs;
    {
        ManagedJack app (jack);
        ASSERT_EQ (app.choose (StereoSink::name), "");
        struct Tick
        {
            const char* what;
            int ticked;
            const char* saved;
        };
        for (const auto& [what, ticked, saved] : { Tick { "the second output unticked", 0b01, "1" },
                                                   Tick { "ticked again", 0b11, "11" } })
        {
            SCOPED_TRACE (what);
            ASSERT_EQ (app.choose (StereoSink::name, ticked), "");
            ASSERT_EQ (app.saved ("audioDeviceOutChans"), saved) << "saved at once";
            EXPECT_TRUE (runMessagesUntil ([&] { return app.playsOn (ticked); }))
                << "not playing on the outputs ticked within " << waitMs / 1000 << " s";
            EXPECT_EQ (app.saved ("audioDeviceOutChans"), saved) << "once the connections show";
        }
        savedOutputs = app.saved ("audioDeviceOutChans");
        const auto xml = app.manager.createStateXml();
        ASSERT_NE (xml, nullptr);
        // The quit, and the next start on what it saved.
        app.manager.closeAudioDevice();
        ManagedJack next (jack);
        ASSERT_EQ (next.manager.initialise (0, 2, xml.get(), false), "");
        EXPECT_TRUE (runMessagesUntil ([&] { return next.playsOn (0b11); }))
            << "the next start did not play on both outputs within " << waitMs / 1000 << " s";
        EXPECT_EQ (jack.listener->connectionsOf ("quarvo-stereo:in_2"), 1);
        EXPECT_EQ (next.saved ("audioDeviceOutChans"), "11");
    }
    EXPECT_EQ (jack.said.get(), juce::StringArray());
}

// The user's own untick in the dialog, after the device played on the outputs chosen, is theirs
// ("chosen"); only a connection changed from outside afterwards is called changed from outside.
TEST (JackAudioDevice, AnUntickInTheDialogIsChosenAndADisconnectionFromOutsideIsNot)
{
    JackOfTheTest jack;
    if (! jack.start())
        return;
    const StereoSink sink (jack.server.getName());
    ASSERT_NE (sink.client, nullptr);
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<JackDeviceType> (jack.clientThread, "quarvo-helper", "Hovrin Tarmel",
                                                                  [&jack] (const juce::String& line) { jack.said.add (line); }));
    manager.initialise (0, 2, nullptr, false);
    DeviceChannelsCause cause (manager, 0, 2);
    DeviceTap tap (manager, &cause);
    const auto choose = [&manager] (int ticked)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.inputDeviceName = {};
        setup.outputDeviceName = StereoSink::name;
        setup.useDefaultOutputChannels = false;
        setup.outputChannels = juce::BigInteger (ticked);
        return manager.setAudioDeviceSetup (setup, true);
    };
    const auto playsOn = [&] (int outputs, std::uint32_t callbacksBefore)
    {
        return runMessagesUntil ([&]
        {
            auto* device = manager.getCurrentAudioDevice();
            return device != nullptr && device->getActiveOutputChannels() == juce::BigInteger (outputs)
                   && tap.callbacksSoFar() > callbacksBefore;
        });
    };
    using Cause = DeviceChannelsCause::Cause;

    ASSERT_EQ (choose (0b11), "");
    ASSERT_TRUE (playsOn (0b11, 0)) << "did not play on both outputs within " << waitMs / 1000 << " s";
    ASSERT_EQ (choose (0b01), "");
    ASSERT_TRUE (playsOn (0b01, tap.callbacksSoFar())) << "did not play on the first output within " << waitMs / 1000 << " s";
    EXPECT_EQ (cause.findAtUnsuitableStart().cause, Cause::chosen) << "the user's untick was called a change from outside";

    // Ticked again, it plays on both; then one is taken away from outside.
    ASSERT_EQ (choose (0b11), "");
    ASSERT_TRUE (playsOn (0b11, tap.callbacksSoFar())) << "did not play on both outputs within " << waitMs / 1000 << " s";
    ASSERT_EQ (jack_disconnect (jack.listener->client, "Hovrin Tarmel:out_2", "quarvo-stereo:in_2"), 0);
    ASSERT_TRUE (runMessagesUntil ([&] { return manager.getCurrentAudioDevice()->getActiveOutputChannels() == juce::BigInteger (1); }))
        << "the disconnection did not show within " << waitMs / 1000 << " s";
    EXPECT_EQ (cause.findAtUnsuitableStart().cause, Cause::connectionsChanged);
}

// Another device chosen while the server does not answer: the close of the one playing holds the
// message thread one bound, and the open none (the client thread is held: the server is taken as
// not answering, without a look); or while no server runs (it ended: the device was let go). The
// choice is kept, and saved, without an error for the dialog to show, and the channel watcher
// opens the device chosen once the server runs again.
TEST (JackAudioDevice, AnotherDeviceChosenOnAStoppedOrEndedServerIsKeptAndOpenedOnceTheServerRuns)
{
    for (const bool serverEnds : { false, true })
    {
        SCOPED_TRACE (serverEnds ? "the server ended" : "the server stopped");
        JackOfTheTest jack;
        if (! jack.start())
            return;
        auto sink = std::make_unique<StereoSink> (jack.server.getName());
        ASSERT_NE (sink->client, nullptr);
        ManagedJack app (jack);
        ASSERT_EQ (app.choose (StereoSink::name), "");
        ASSERT_TRUE (runMessagesUntil ([&] { return app.playsOn (0b11); })) << "did not play within " << waitMs / 1000 << " s";
        app.watch();

        const auto chosenIsKept = [&app]
        {
            auto* device = app.manager.getCurrentAudioDevice();
            ASSERT_NE (device, nullptr) << "the device chosen was not kept";
            EXPECT_FALSE (device->isOpen());
            EXPECT_EQ (app.saved ("audioOutputDeviceName"), "quarvo-listener");
            EXPECT_EQ (app.saved ("deviceType"), jackTypeName);
        };
        if (serverEnds)
        {
            sink.reset();
            jack.listener.reset();
            jack.server.stop();
            ASSERT_TRUE (runMessagesUntil ([&] { return ! app.manager.getCurrentAudioDevice()->isOpen(); }));
            ASSERT_EQ (app.choose ("quarvo-listener"), "");
            chosenIsKept();
            juce::String whyNot;
            ASSERT_TRUE (jack.server.start (whyNot)) << whyNot;
            jack.listener = std::make_unique<testsupport::ListeningClient> (jack.server.getName());
        }
        else
        {
            ServerStopped hung (jack.server.getProcessId(), boundWithRoom (2 * JackClientThread::callBoundMs));
            ASSERT_TRUE (hung.stopped);
            const auto before = Clock::now();
            ASSERT_EQ (app.choose ("quarvo-listener"), "");
            const auto seconds = secondsSince (before);
            ASSERT_FALSE (hung.resumedByBound()) << "the choice still waited on the stopped server " << seconds << " s after it";
            // Two bounds in a row take twice the bound at least.
            EXPECT_LT (seconds, 2.0 * JackClientThread::callBoundMs / 1000.0) << "the choice held the message thread two bounds";
            chosenIsKept();
        }

        // The watcher looks every 4 s once a look has found the device not offered.
        bool opened = false;
        for (int waited = 0; waited < 3 * waitMs && ! opened; waited += 10)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            auto* device = app.manager.getCurrentAudioDevice();
            opened = device != nullptr && device->isOpen() && device->getName() == "quarvo-listener";
        }
        ASSERT_TRUE (opened) << "the device chosen was not opened " << 3 * waitMs / 1000 << " s after the server ran again";
        EXPECT_TRUE (runMessagesUntil ([&] { return jack.listener->connectionsOf ("quarvo-listener:in") == 1; }));
        // The close and the open held; or the server's end and the open without a server.
        EXPECT_EQ (jack.said.get().size(), 2) << jack.said.get().joinIntoString ("\n");
    }
}

// The type "JACK" chosen while no server runs (no device to choose): said once, and once a server
// runs the channel watcher opens its first device, saved as chosen.
TEST (JackAudioDevice, TheTypeChosenWithNoServerHasTheServersFirstDeviceOpenedOnceOneRuns)
{
    JackOfTheTest jack;
    if (! testsupport::jackKeptPrivateForCase())
        return;
    // The name the test's server will have, before it runs.
    const testsupport::ScopedEnvironment serverChosen ("JACK_DEFAULT_SERVER", "quarvo-test-" + juce::String ((int) ::getpid()));
    ManagedJack app (jack);
    app.manager.setCurrentAudioDeviceType (jackTypeName, true);
    ASSERT_EQ (app.manager.getCurrentAudioDevice(), nullptr);
    app.watch();
    ASSERT_TRUE (runMessagesUntil ([&] { return jack.said.get().size() == 1; })) << "nothing said of the type without devices";

    if (! jack.server.startForCase())
        return;
    ASSERT_EQ (jack.server.getName(), "quarvo-test-" + juce::String ((int) ::getpid()));
    const StereoSink sink (jack.server.getName());
    ASSERT_NE (sink.client, nullptr);
    // The watcher looks every 4 s once a look has found no server.
    bool opened = false;
    for (int waited = 0; waited < 3 * waitMs && ! opened; waited += 10)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        auto* device = app.manager.getCurrentAudioDevice();
        opened = device != nullptr && device->isOpen();
    }
    ASSERT_TRUE (opened) << "no device opened " << 3 * waitMs / 1000 << " s after the server ran";
    EXPECT_EQ (app.manager.getCurrentAudioDevice()->getName(), StereoSink::name);
    EXPECT_EQ (app.saved ("deviceType"), jackTypeName);
    EXPECT_EQ (app.saved ("audioOutputDeviceName"), StereoSink::name);
    EXPECT_EQ (jack.said.get(), juce::StringArray ("no JACK server offers a device yet: the app opens by itself the first "
                                                   "one a JACK server offers, as chosen."));
}

// A quit asked (the quit signals' pipe made readable) while the message thread waits on a server
// that does not answer ends the wait at once, and every wait after: the quit then ends within the
// teardown watchdog's bound, not a device's bound later.
TEST (JackAudioDevice, AQuitAskedAsTheMessageThreadWaitsOnAStoppedServerEndsTheWaitAtOnce)
{
    struct Case
    {
        const char* what;
        bool closing; // else the type's look, as the dialog scans
    };
    for (const auto& [what, closing] : { Case { "a close", true }, Case { "a look", false } })
    {
        SCOPED_TRACE (what);
        JackOfTheTest jack;
        if (! jack.start())
            return;
        int quitPipe[2] = { -1, -1 };
        ASSERT_EQ (::pipe (quitPipe), 0);
        jack.clientThread.stopWaitingOnceReadable (quitPipe[0]);
        const auto device = closing ? jack.openDevice() : nullptr;
        ASSERT_TRUE (device != nullptr || ! closing);
        {
            ServerStopped hung (jack.server.getProcessId(), boundWithRoom (JackClientThread::callBoundMs));
            ASSERT_TRUE (hung.stopped);
            const char byte = 1;
            ASSERT_EQ (::write (quitPipe[1], &byte, 1), 1);
            const auto before = Clock::now();
            if (closing)
                device->close();
            else
                jack.type.scanForDevices();
            const auto seconds = secondsSince (before);
            ASSERT_FALSE (hung.resumedByBound()) << "still waited on the stopped server " << seconds << " s after the quit";
            EXPECT_LT (seconds, JackClientThread::callBoundMs / 2000.0) << "waited on past the quit";
            EXPECT_FALSE (jack.clientThread.waitsForCallsStill());
        }
        ::close (quitPipe[0]);
        ::close (quitPipe[1]);
    }
}
} // namespace jackdevice

namespace jackdevice
{
// The process callback on ports of its own (a JACK library whose buffers are the test's): the
// effect's callback gets the connected ports' buffers, in order, and every other output plays
// silence, as does each while no callback runs or the device is changing it; nothing allocates or
// locks on the way.
namespace realtime
{
constexpr int frames = 64;
float buffers[4][frames]; // two inputs, then two outputs
jack_port_t* port (int index) { return reinterpret_cast<jack_port_t*> ((std::uintptr_t) index + 1); }
void* bufferOf (jack_port_t* port, jack_nframes_t) { return buffers[reinterpret_cast<std::uintptr_t> (port) - 1]; }

// Notes what it was given, without allocating.
struct NotingCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        ++calls;
        givenInputs = numInputs;
        givenOutputs = numOutputs;
        firstInput = numInputs > 0 ? inputs[0] : nullptr;
        firstOutput = numOutputs > 0 ? outputs[0] : nullptr;
        for (int channel = 0; channel < numOutputs; ++channel)
            std::fill_n (outputs[channel], numSamples, 0.5f);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    int calls = 0, givenInputs = 0, givenOutputs = 0;
    const float* firstInput = nullptr;
    float* firstOutput = nullptr;
};
} // namespace realtime

TEST (JackAudioDevice, ProcessesTheConnectedPortsAndSilencesTheRestWithoutAllocatingOrLocking)
{
    using namespace realtime;
    JackLibrary library;
    library.portGetBuffer = bufferOf;
    JackClientThread clientThread;
    JackAudioDevice::Client client (library, clientThread);
    client.inputPorts = { port (0), port (1) };
    client.outputPorts = { port (2), port (3) };
    client.preparePorts();

    struct Case
    {
        const char* what;
        bool withCallback;
        std::vector<char> inputs, outputs;
        bool lockTaken; // the device changing its callback meanwhile
        int calls, givenInputs, givenOutputs;
        const float* firstInput;
        const float* firstOutput;
        float outputs0, outputs1; // what each output port holds after the cycle
    };
    const Case cases[] {
        { "no callback", false, { 1, 1 }, { 1, 1 }, false, 0, 0, 0, nullptr, nullptr, 0.0f, 0.0f },
        { "nothing connected", true, { 0, 0 }, { 0, 0 }, false, 0, 0, 0, nullptr, nullptr, 0.0f, 0.0f },
        { "the second input and output connected", true, { 0, 1 }, { 0, 1 }, false, 1, 1, 1, buffers[1], buffers[3], 0.0f, 0.5f },
        { "all connected", true, { 1, 1 }, { 1, 1 }, false, 1, 2, 2, buffers[0], buffers[2], 0.5f, 0.5f },
        { "all connected, the callback being changed", true, { 1, 1 }, { 1, 1 }, true, 0, 0, 0, nullptr, nullptr, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NotingCallback callback;
        client.callback = c.withCallback ? &callback : nullptr;
        client.inputActive = c.inputs;
        client.outputActive = c.outputs;
        for (auto& buffer : buffers)
            std::fill_n (buffer, frames, 1.0f);
        const auto cyclesBefore = client.cycles.load();

        {
            std::optional<juce::SpinLock::ScopedLockType> changing;
            if (c.lockTaken)
                changing.emplace (client.realtimeLock);
            const testsupport::RealtimeGuard guard;
            JackAudioDevice::Client::process (frames, &client);
        }

        EXPECT_EQ (client.cycles.load(), cyclesBefore + 1);
        EXPECT_EQ (callback.calls, c.calls);
        EXPECT_EQ (callback.givenInputs, c.givenInputs);
        EXPECT_EQ (callback.givenOutputs, c.givenOutputs);
        EXPECT_EQ (callback.firstInput, c.firstInput);
        EXPECT_EQ (callback.firstOutput, c.firstOutput);
        EXPECT_EQ (buffers[2][frames - 1], c.outputs0);
        EXPECT_EQ (buffers[3][frames - 1], c.outputs1);
    }
}
} // namespace jackdevice
