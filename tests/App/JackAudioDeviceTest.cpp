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
        // A second scan right after one left unanswered (the dialog scans as it shows a type just
        // chosen) looks no more: one user action holds the message thread one bound at most.
        ServerStopped hung (jack.server.getProcessId(), boundWithRoom (2 * JackDeviceType::lookBoundMs));
        ASSERT_TRUE (hung.stopped);
        double firstSeconds = 0.0, secondSeconds = 0.0;
        TimedCall scans ([&]
        {
            const auto first = Clock::now();
            jack.type.scanForDevices();
            const auto second = Clock::now();
            jack.type.scanForDevices();
            firstSeconds = std::chrono::duration<double> (second - first).count();
            secondSeconds = secondsSince (second);
        });
        ASSERT_TRUE (scans.returnedWithin (boundWithRoom (2 * JackDeviceType::lookBoundMs)))
            << "the scans on a stopped server were still waiting after " << scans.seconds << " s";
        EXPECT_LT (secondSeconds, firstSeconds / 4) << "the second scan looked again, " << secondSeconds
                                                    << " s after the first's " << firstSeconds << " s";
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
struct StereoSink : testsupport::ClientWithPorts
{
    explicit StereoSink (const juce::String& serverName)
        : ClientWithPorts (serverName, name, { { "in_1", JACK_DEFAULT_AUDIO_TYPE }, { "in_2", JACK_DEFAULT_AUDIO_TYPE } })
    {
    }

    static constexpr const char* name = "quarvo-stereo";
};

// The manager the app plays through, with the app's JACK type alone, on the test's server; and,
// where asked, the app's channel watcher over it (its looks through the app's helper).
struct ManagedJack
{
    // Opened on the setup saved, where given, as the app opens it; else on the type's first device.
    explicit ManagedJack (JackOfTheTest& jack, const juce::XmlElement* saved = nullptr)
        : said ([&jack] (const juce::String& line) { jack.said.add (line); })
    {
        manager.addAudioDeviceType (std::make_unique<JackDeviceType> (jack.clientThread, "quarvo-helper", "Hovrin Tarmel", said));
        manager.initialise (0, 2, saved, false);
    }

    // Watched, with what the app kept of the last run (see JackChannelWatcher).
    void watch (bool typeChosenWithoutDevices = false)
    {
        watcher = std::make_unique<JackChannelWatcher> (
            manager, tap, 0, 2, [] { return std::make_unique<JackGraphProbe> ("quarvo-helper"); },
            [] { return std::make_unique<JackServerLook> ("quarvo-helper", "Hovrin Tarmel"); },
            [this] (const juce::String& line) { said (line); }, typeChosenWithoutDevices,
            [this] (bool chosen) { typeChosenKept = chosen; });
    }

    // Runs the message loop until the manager's device is open (the watcher looks every 4 s once
    // a look has found no server).
    bool opensADevice()
    {
        for (int waited = 0; waited < 3 * waitMs; waited += 10)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            if (auto* device = manager.getCurrentAudioDevice(); device != nullptr && device->isOpen())
                return true;
        }
        return false;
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
    std::optional<bool> typeChosenKept; // as the watcher last told the app, where it did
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

        juce::StringArray saidAsChosen;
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
            saidAsChosen = jack.said.get();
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
            saidAsChosen = jack.said.get();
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
        EXPECT_EQ (saidAsChosen.size(), 2) << saidAsChosen.joinIntoString ("\n");
        // Later, only a server late to answer the re-open (a busy machine) has anything to say.
        const auto said = jack.said.get();
        for (int line = saidAsChosen.size(); line < said.size(); ++line)
            EXPECT_TRUE (said[line].startsWith ("the JACK server did not answer within")) << said[line];
    }
}

// The type "JACK" chosen while no server runs (no device to choose): said once, and once a server
// runs the channel watcher opens its first device, saved as chosen; also where the app quit
// meanwhile (the setup saved is the type alone, and the app keeps that it was chosen so) and
// starts once the server runs. A user's "<< none >>" chosen among the devices a server offers
// saves the same setup, and stays none over a quit.
TEST (JackAudioDevice, TheTypeChosenWithNoServerHasTheServersFirstDeviceOpenedOnceOneRuns)
{
    const juce::String noDeviceYet { "no JACK server offers a device yet: the app opens by itself the first one a JACK "
                                     "server offers, as chosen." };
    for (const bool quitBeforeTheServerRuns : { false, true })
    {
        SCOPED_TRACE (quitBeforeTheServerRuns ? "the app quit before the server ran" : "the server started under the app");
        JackOfTheTest jack;
        if (! testsupport::jackKeptPrivateForCase())
            return;
        // The name the test's server will have, before it runs.
        const testsupport::ScopedEnvironment serverChosen ("JACK_DEFAULT_SERVER", "quarvo-test-" + juce::String ((int) ::getpid()));
        auto app = std::make_unique<ManagedJack> (jack);
        app->manager.setCurrentAudioDeviceType (jackTypeName, true);
        ASSERT_EQ (app->manager.getCurrentAudioDevice(), nullptr);
        app->watch();
        ASSERT_TRUE (runMessagesUntil ([&] { return jack.said.get().size() == 1; })) << "nothing said of the type without devices";
        EXPECT_EQ (app->typeChosenKept, true);

        // What the app keeps over its quit, and its next start on it once the server runs.
        std::unique_ptr<juce::XmlElement> saved;
        bool kept = false;
        if (quitBeforeTheServerRuns)
        {
            saved = app->manager.createStateXml();
            ASSERT_NE (saved, nullptr);
            kept = app->typeChosenKept.value_or (false);
            app = nullptr;
        }
        if (! jack.server.startForCase())
            return;
        ASSERT_EQ (jack.server.getName(), "quarvo-test-" + juce::String ((int) ::getpid()));
        const StereoSink sink (jack.server.getName());
        ASSERT_NE (sink.client, nullptr);
        if (quitBeforeTheServerRuns)
        {
            app = std::make_unique<ManagedJack> (jack, saved.get());
            ASSERT_EQ (app->manager.getCurrentAudioDevice(), nullptr);
            app->watch (kept);
        }
        ASSERT_TRUE (app->opensADevice()) << "no device opened " << 3 * waitMs / 1000 << " s after the server ran";
        EXPECT_EQ (app->manager.getCurrentAudioDevice()->getName(), StereoSink::name);
        EXPECT_EQ (app->saved ("deviceType"), jackTypeName);
        EXPECT_EQ (app->saved ("audioOutputDeviceName"), StereoSink::name);
        EXPECT_EQ (app->typeChosenKept, false) << "still kept as chosen without devices once its device opened";
        EXPECT_EQ (jack.said.get(), juce::StringArray (noDeviceYet));

        if (! quitBeforeTheServerRuns)
            continue;
        // "<< none >>" chosen among the devices offered, then a quit and a start: none.
        ASSERT_EQ (app->choose ({}), "");
        ASSERT_EQ (app->manager.getCurrentAudioDevice(), nullptr);
        for (int look = 0; look < 3; ++look)
            app->watcher->check();
        saved = app->manager.createStateXml();
        ASSERT_NE (saved, nullptr);
        kept = app->typeChosenKept.value_or (false);
        EXPECT_FALSE (kept);
        app = std::make_unique<ManagedJack> (jack, saved.get());
        app->watch (kept);
        for (int look = 0; look < 3; ++look)
            EXPECT_EQ (app->watcher->check(), JackChannelWatcher::Action::none) << "looked for a device to open";
        EXPECT_EQ (app->manager.getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (app->saved ("audioOutputDeviceName"), "");
        EXPECT_EQ (jack.said.get(), juce::StringArray (noDeviceYet));
    }
}

// A quit asked (the quit signals' pipe made readable) while the message thread waits on a server
// that does not answer ends the wait at once, and every wait after: the quit then ends within the
// teardown watchdog's bound, not a device's bound later. A wait the quit ended tells nothing of
// the server: no line says it did not answer within its bound.
TEST (JackAudioDevice, AQuitAskedAsTheMessageThreadWaitsOnAStoppedServerEndsTheWaitAtOnce)
{
    enum class Wait
    {
        close,
        scan,     // the type's look, as the dialog scans
        openLook, // an open's look, the last answer not fresh
        openCall  // an open's call, the server having answered just before
    };
    struct Case
    {
        const char* what;
        Wait wait;
    };
    for (const auto& [what, wait] : { Case { "a close", Wait::close }, Case { "a scan", Wait::scan },
                                      Case { "an open's look", Wait::openLook }, Case { "an open's call", Wait::openCall } })
    {
        SCOPED_TRACE (what);
        JackOfTheTest jack;
        if (! jack.start())
            return;
        int quitPipe[2] = { -1, -1 };
        ASSERT_EQ (::pipe (quitPipe), 0);
        jack.clientThread.stopWaitingOnceReadable (quitPipe[0]);
        const auto opened = wait == Wait::close ? jack.openDevice() : nullptr;
        ASSERT_TRUE (opened != nullptr || wait != Wait::close);
        // Made on what a look found, by a type that has looked (just now), or by one that never has,
        // whose open looks first.
        jack.type.scanForDevices();
        JackDeviceType neverLooked (jack.clientThread, "quarvo-helper", "Hovrin Tarmel",
                                    [&jack] (const juce::String& line) { jack.said.add (line); });
        const auto toOpen = wait == Wait::openLook ? std::make_unique<JackAudioDevice> (neverLooked, "", "quarvo-listener")
                            : wait == Wait::openCall ? std::make_unique<JackAudioDevice> (jack.type, "", "quarvo-listener")
                                                     : nullptr;
        {
            ServerStopped hung (jack.server.getProcessId(), boundWithRoom (JackClientThread::callBoundMs));
            ASSERT_TRUE (hung.stopped);
            const char byte = 1;
            ASSERT_EQ (::write (quitPipe[1], &byte, 1), 1);
            const auto before = Clock::now();
            if (wait == Wait::close)
                opened->close();
            else if (wait == Wait::scan)
                jack.type.scanForDevices();
            else
                EXPECT_EQ (toOpen->open ({}, 1, testsupport::JackServer::sampleRate, testsupport::JackServer::period), "");
            const auto seconds = secondsSince (before);
            ASSERT_FALSE (hung.resumedByBound()) << "still waited on the stopped server " << seconds << " s after the quit";
            EXPECT_LT (seconds, JackClientThread::callBoundMs / 2000.0) << "waited on past the quit";
            EXPECT_FALSE (jack.clientThread.waitsForCallsStill());
        }
        EXPECT_EQ (jack.said.get(), juce::StringArray());
        ::close (quitPipe[0]);
        ::close (quitPipe[1]);
    }
}
} // namespace jackdevice

namespace jackdevice
{
// The process callback on ports of its own (a JACK library whose buffers are the test's): the
// effect's callback gets the connected ports' buffers, in order, each side by its own flags, and
// every other output plays silence, as does each while no callback runs, the device is changing
// it, or the server's block is not the size the callback was started with; nothing allocates or
// locks on the way, and nothing waits.
namespace realtime
{
constexpr int frames = 64;
constexpr int maxPorts = 6;
float buffers[maxPorts][frames]; // the inputs, then the outputs
jack_port_t* port (size_t index) { return reinterpret_cast<jack_port_t*> ((std::uintptr_t) index + 1); }
void* bufferOf (jack_port_t* port, jack_nframes_t) { return buffers[reinterpret_cast<std::uintptr_t> (port) - 1]; }
// Far past what a cycle takes, however loaded the machine: a cycle that waits on its lock overruns it.
constexpr auto cycleBound = std::chrono::seconds (2);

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

TEST (JackAudioDevice, ProcessesTheConnectedPortsAndSilencesTheRestWithoutAllocatingLockingOrWaiting)
{
    using namespace realtime;
    JackLibrary library;
    library.portGetBuffer = bufferOf;
    JackClientThread clientThread;

    constexpr int none = -1;
    struct Case
    {
        const char* what;
        bool withCallback;
        std::vector<char> inputs, outputs; // a port each, connected or not
        bool lockTaken; // the device changing its callback meanwhile
        jack_nframes_t startedWith; // the block size the callback was started with
        int calls, givenInputs, givenOutputs;
        int firstInput, firstOutput; // the buffers given first, by port (inputs first)
        std::vector<float> outputsHold; // what each output port holds after the cycle
    };
    const Case cases[] {
        { "no callback", false, { 1, 1 }, { 1, 1 }, false, frames, 0, 0, 0, none, none, { 0.0f, 0.0f } },
        { "nothing connected", true, { 0, 0 }, { 0, 0 }, false, frames, 0, 0, 0, none, none, { 0.0f, 0.0f } },
        { "the second input and output connected", true, { 0, 1 }, { 0, 1 }, false, frames, 1, 1, 1, 1, 3, { 0.0f, 0.5f } },
        { "all connected", true, { 1, 1 }, { 1, 1 }, false, frames, 1, 2, 2, 0, 2, { 0.5f, 0.5f } },
        { "the inputs alone connected", true, { 1, 1 }, { 0, 0 }, false, frames, 1, 2, 0, 0, none, { 0.0f, 0.0f } },
        { "three inputs and one output", true, { 1, 0, 1 }, { 1 }, false, frames, 1, 2, 1, 0, 3, { 0.5f } },
        { "one input and three outputs", true, { 1 }, { 0, 1, 1 }, false, frames, 1, 1, 2, 0, 2, { 0.0f, 0.5f, 0.5f } },
        { "all connected, the callback being changed", true, { 1, 1 }, { 1, 1 }, true, frames, 0, 0, 0, none, none, { 0.0f, 0.0f } },
        { "a block of another size than the callback was started with", true, { 1, 1 }, { 1, 1 }, false, 2 * frames, 0, 0, 0,
          none, none, { 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        JackAudioDevice::Client client (library, clientThread);
        for (size_t index = 0; index < c.inputs.size() + c.outputs.size(); ++index)
            (index < c.inputs.size() ? client.inputPorts : client.outputPorts).push_back (port (index));
        client.preparePorts();
        NotingCallback callback;
        client.callback = c.withCallback ? &callback : nullptr;
        client.callbackFrames = c.startedWith;
        client.inputActive = c.inputs;
        client.outputActive = c.outputs;
        for (auto& buffer : buffers)
            std::fill_n (buffer, frames, 1.0f);

        // On a thread of its own, so that a cycle that waits on the lock fails here, and ends once
        // the lock is let go.
        std::optional<juce::SpinLock::ScopedLockType> changing;
        if (c.lockTaken)
            changing.emplace (client.realtimeLock);
        std::promise<void> cycleDone;
        std::thread audioThread ([&]
                                 {
                                     {
                                         const testsupport::RealtimeGuard guard;
                                         JackAudioDevice::Client::process (frames, &client);
                                     }
                                     cycleDone.set_value();
                                 });
        const bool returned = cycleDone.get_future().wait_for (cycleBound) == std::future_status::ready;
        changing.reset();
        audioThread.join();
        ASSERT_TRUE (returned) << "the cycle had not returned after " << cycleBound.count() << " s";

        const auto bufferAt = [] (int index) { return index == none ? nullptr : buffers[index]; };
        EXPECT_EQ (client.cycles.load(), 1u);
        EXPECT_EQ (callback.calls, c.calls);
        EXPECT_EQ (callback.givenInputs, c.givenInputs);
        EXPECT_EQ (callback.givenOutputs, c.givenOutputs);
        EXPECT_EQ (callback.firstInput, bufferAt (c.firstInput));
        EXPECT_EQ (callback.firstOutput, bufferAt (c.firstOutput));
        for (size_t output = 0; output < c.outputs.size(); ++output)
            EXPECT_EQ (buffers[c.inputs.size() + output][frames - 1], c.outputsHold[output]) << "output " << output;
    }
}
} // namespace jackdevice

namespace jackdevice
{
// The device on a JACK library of the test's (a server the test plays): its client opens at once,
// and the test gives the notices the library would, on its own thread, through the callbacks the
// device registered.
namespace fakejack
{
struct Server
{
    std::atomic<int> activateResult { 0 };
    // Run on the client thread where set, as the client opens, as it is activated, and as it is
    // deactivated or closed.
    std::function<void()> whileOpening, whileActivating, whileLettingGo;

    // What the device registered; all its callbacks are given the same argument.
    JackInfoShutdownCallback infoShutdown = nullptr;
    JackShutdownCallback shutdown = nullptr;
    JackBufferSizeCallback bufferSizeChanged = nullptr;
    JackSampleRateCallback sampleRateChanged = nullptr;
    void* argument = nullptr;

    std::atomic<int> closes { 0 }, deactivations { 0 }, connectionReads { 0 }, portsMade { 0 };
};

Server* server = nullptr;
float portBuffer[4096];

jack_client_t* clientOpen (const char*, jack_options_t, jack_status_t*, ...)
{
    if (server->whileOpening != nullptr)
        server->whileOpening();
    return reinterpret_cast<jack_client_t*> (server);
}

JackLibrary library()
{
    JackLibrary jack;
    jack.clientOpen = clientOpen;
    jack.clientClose = [] (jack_client_t*)
    {
        ++server->closes;
        if (server->whileLettingGo != nullptr)
            server->whileLettingGo();
        return 0;
    };
    jack.deactivate = [] (jack_client_t*)
    {
        ++server->deactivations;
        if (server->whileLettingGo != nullptr)
            server->whileLettingGo();
        return 0;
    };
    jack.activate = [] (jack_client_t*)
    {
        if (server->whileActivating != nullptr)
            server->whileActivating();
        return server->activateResult.load();
    };
    jack.setProcessCallback = [] (jack_client_t*, JackProcessCallback, void*) { return 0; };
    jack.onInfoShutdown = [] (jack_client_t*, JackInfoShutdownCallback callback, void* argument)
    {
        server->infoShutdown = callback;
        server->argument = argument;
    };
    jack.onShutdown = [] (jack_client_t*, JackShutdownCallback callback, void*) { server->shutdown = callback; };
    jack.setBufferSizeCallback = [] (jack_client_t*, JackBufferSizeCallback callback, void*)
    {
        server->bufferSizeChanged = callback;
        return 0;
    };
    jack.setSampleRateCallback = [] (jack_client_t*, JackSampleRateCallback callback, void*)
    {
        server->sampleRateChanged = callback;
        return 0;
    };
    jack.setPortConnectCallback = [] (jack_client_t*, JackPortConnectCallback, void*) { return 0; };
    jack.setXrunCallback = [] (jack_client_t*, JackXRunCallback, void*) { return 0; };
    jack.getSampleRate = [] (jack_client_t*) { return (jack_nframes_t) 48000; };
    jack.getBufferSize = [] (jack_client_t*) { return (jack_nframes_t) 256; };
    jack.portRegister = [] (jack_client_t*, const char*, const char*, unsigned long, unsigned long)
    {
        return reinterpret_cast<jack_port_t*> ((std::uintptr_t) ++server->portsMade);
    };
    jack.portName = [] (const jack_port_t*) { return "Hovrin Tarmel:out_1"; };
    jack.portConnected = [] (const jack_port_t*)
    {
        ++server->connectionReads;
        return 1;
    };
    jack.portGetBuffer = [] (jack_port_t*, jack_nframes_t) -> void* { return portBuffer; };
    jack.portGetLatencyRange = [] (jack_port_t*, jack_latency_callback_mode_t, jack_latency_range_t* range) { *range = {}; };
    jack.connect = [] (jack_client_t*, const char*, const char*) { return 0; };
    return jack;
}
} // namespace fakejack

// The app's JACK type and device on the test's library, its server just looked at: it offers the
// output device "fake-system" with one channel.
struct FakeJackOfTheTest
{
    // The server answered the helper just now.
    void lookedJustNow()
    {
        JackServerListing listing;
        listing.sampleRate = 48000;
        listing.bufferSize = 256;
        listing.addPort ("fake-system:playback_1", false);
        type.takeLook (JackServerLook::Outcome::answered, listing);
    }

    std::unique_ptr<juce::AudioIODevice> openDevice()
    {
        lookedJustNow();
        std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("fake-system", {}));
        if (device == nullptr)
            return nullptr;
        const auto error = device->open ({}, 1, 48000, 256);
        EXPECT_EQ (error, "");
        return error.isEmpty() ? std::move (device) : nullptr;
    }

    // The device's client as the library holds it: what its callbacks are given.
    JackAudioDevice::Client& client() const { return *static_cast<JackAudioDevice::Client*> (server.argument); }

    juce::ScopedJuceInitialiser_GUI gui;
    fakejack::Server server;
    // The library's calls reach the server until the client thread has ended.
    struct Installed
    {
        explicit Installed (fakejack::Server& installed) { fakejack::server = &installed; }
        ~Installed() { fakejack::server = nullptr; }
    } installed { server };
    const JackLibrary library = fakejack::library();
    Said said;
    JackClientThread clientThread;
    JackDeviceType type { clientThread, "quarvo-helper", "Hovrin Tarmel", [this] (const juce::String& line) { said.add (line); },
                          &library };
};

const juce::String serverStoppedLine { "the JACK server stopped serving the app (it ended, or dropped the app's client): the "
                                       "app plays nothing until it joins the server again, which it does by itself once a "
                                       "server takes clients and offers the chosen device again." };

// The server's end comes through whichever notice the library gives (PipeWire's JACK library gives
// only the plain one): the device closes once, says so once, and leaves the client to the library,
// never closing it (a close there can wait for good on the library's own thread).
TEST (JackAudioDevice, AServerThatGoesIsTakenOnceWhicheverNoticeTheLibraryGives)
{
    struct Case
    {
        const char* what;
        bool withReason, plain;
    };
    for (const auto& [what, withReason, plain] : { Case { "JACK's notice with its reason", true, false },
                                                   Case { "PipeWire's plain notice", false, true },
                                                   Case { "both", true, true } })
    {
        SCOPED_TRACE (what);
        FakeJackOfTheTest jack;
        CountingCallback callback;
        const auto device = jack.openDevice();
        ASSERT_NE (device, nullptr);
        device->start (&callback);
        ASSERT_NE (jack.server.infoShutdown, nullptr);
        ASSERT_NE (jack.server.shutdown, nullptr);

        if (withReason)
            jack.server.infoShutdown (JackServerError, "server ended", jack.server.argument);
        if (plain)
            jack.server.shutdown (jack.server.argument);
        EXPECT_TRUE (runMessagesUntil ([&] { return ! device->isOpen(); })) << "the device stayed open " << waitMs / 1000 << " s";
        EXPECT_EQ (callback.stops, callback.starts);
        device->close();
        EXPECT_EQ (jack.said.get(), juce::StringArray (serverStoppedLine));
        EXPECT_EQ (jack.server.closes + jack.server.deactivations, 0) << "the client the server let go was closed";
    }
}

// A new block size or rate the server tells restarts the callback on it, on the message thread, as
// the framework restarts a device: the player prepares the effect for it there, not on the audio
// thread.
TEST (JackAudioDevice, RestartsItsCallbackOnTheBlockSizeOrRateTheServerChangesTo)
{
    struct Case
    {
        const char* what;
        JackBufferSizeCallback fakejack::Server::*notice;
        jack_nframes_t value;
        int bufferSize;
        double sampleRate;
    };
    const Case cases[] { { "block size", &fakejack::Server::bufferSizeChanged, 1024, 1024, 48000.0 },
                         { "rate", &fakejack::Server::sampleRateChanged, 44100, 256, 44100.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeJackOfTheTest jack;
        CountingCallback callback;
        const auto device = jack.openDevice();
        ASSERT_NE (device, nullptr);
        device->start (&callback);
        ASSERT_NE (jack.server.*c.notice, nullptr);

        // As the library tells at the activation: nothing changed, nothing restarts.
        (jack.server.*c.notice) (c.notice == &fakejack::Server::bufferSizeChanged ? 256 : 48000, jack.server.argument);
        (jack.server.*c.notice) (c.value, jack.server.argument);
        EXPECT_TRUE (runMessagesUntil ([&] { return device->getCurrentBufferSizeSamples() == c.bufferSize
                                                    && device->getCurrentSampleRate() == c.sampleRate; }))
            << "the device still said " << device->getCurrentBufferSizeSamples() << " frames at "
            << device->getCurrentSampleRate() << " Hz after " << waitMs / 1000 << " s";
        EXPECT_EQ (callback.starts, 2);
        EXPECT_EQ (callback.stops, 1);
        EXPECT_EQ (device->getAvailableBufferSizes(), juce::Array<int> { c.bufferSize });
        EXPECT_EQ (jack.client().callbackFrames, (jack_nframes_t) c.bufferSize);
        device->close();
        EXPECT_EQ (jack.said.get(), juce::StringArray());
    }
}

// An activation the server refuses is said, and taken as a client the server dropped: the device
// closes (the channel watcher then opens it again once a server offers it), and the client is left
// to the library, whose close of a client it did not activate can wait for good on the realtime
// thread the activation started (here: a close that waits until the test ends).
TEST (JackAudioDevice, AnActivationRefusedIsSaidAndTakenAsAClientTheServerDropped)
{
    FakeJackOfTheTest jack;
    jack.server.activateResult = -1;
    std::promise<void> testEnds;
    jack.server.whileLettingGo = [ends = testEnds.get_future().share()] { ends.wait_for (std::chrono::seconds (30)); };
    CountingCallback callback;
    const auto device = jack.openDevice();
    ASSERT_NE (device, nullptr);
    device->start (&callback);
    EXPECT_TRUE (runMessagesUntil ([&] { return ! device->isOpen(); })) << "the device stayed open " << waitMs / 1000 << " s";
    EXPECT_EQ (callback.stops, callback.starts);
    EXPECT_EQ (jack.said.get(), juce::StringArray ("the JACK server did not activate the app's client (a server refusing "
                                                   "clients, or overloaded): the app plays nothing until it joins the "
                                                   "server again, which it does by itself once a server takes clients and "
                                                   "offers the chosen device again."));
    EXPECT_EQ (jack.server.closes + jack.server.deactivations, 0) << "the client the server did not activate was closed";
    testEnds.set_value();
}
} // namespace jackdevice

namespace jackdevice
{
// The client thread reads the connections only once the server has run two cycles since it told
// of a change: a cycle under way as the change came may not show it, the one after does.
TEST (JackAudioDevice, ReadsItsConnectionsOnlyOnceTwoCyclesHaveRunSinceAChange)
{
    FakeJackOfTheTest jack;
    const auto client = std::make_shared<JackAudioDevice::Client> (jack.library, jack.clientThread);
    client->handle = reinterpret_cast<jack_client_t*> (&jack.server);
    client->outputPorts = { realtime::port (0) };
    client->preparePorts();

    client->connectionsMayHaveChanged = true;
    for (int cycles = 0; cycles <= 2; ++cycles)
    {
        SCOPED_TRACE (juce::String (cycles) + " cycles since the change");
        EXPECT_EQ (JackAudioDevice::Client::watch (client),
                   cycles < 2 ? JackClientThread::CheckAgain::soon : JackClientThread::CheckAgain::whenWoken);
        EXPECT_EQ (jack.server.connectionReads > 0, cycles == 2);
        ++client->cycles;
    }
    client->handle = nullptr; // nothing for anyone to let go
}

// A close that overruns its bound while the activation waits on the server, then the device
// deleted: what the client thread then has to tell (here, the activation refused) reaches no
// device, for a device stops listening as it closes (the address sanitizer's run tells a device
// told after it was deleted).
TEST (JackAudioDevice, ADeviceDeletedAfterItsCloseOverranIsToldNothingAfter)
{
    FakeJackOfTheTest jack;
    jack.server.activateResult = -1;
    std::promise<void> opened, deleted;
    // The activation and the client thread's watch over the client run in one batch (held until
    // the open has returned), the activation waiting until the device is gone.
    jack.server.whileOpening = [&jack, openDone = opened.get_future().share()]
    { jack.clientThread.post ([openDone] { openDone.wait_for (std::chrono::seconds (30)); }); };
    jack.server.whileActivating = [deviceGone = deleted.get_future().share()] { deviceGone.wait_for (std::chrono::seconds (30)); };

    auto device = jack.openDevice();
    opened.set_value();
    ASSERT_NE (device, nullptr);
    device->close();
    EXPECT_EQ (jack.said.get(), juce::StringArray ("the JACK server did not answer as the app closed its audio device there (a "
                                                   "server running late, or stopped); the app let the device go all the same."));
    device.reset();
    deleted.set_value();

    std::promise<void> callsDone;
    jack.clientThread.post ([&callsDone] { callsDone.set_value(); });
    ASSERT_EQ (callsDone.get_future().wait_for (std::chrono::milliseconds (waitMs)), std::future_status::ready)
        << "the client thread was still busy after " << waitMs / 1000 << " s";
    // Whatever was posted to the message thread runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (jack.said.get().size(), 1);
}

// The device opens its client without looking at the server again only where the server answered
// the helper within the last second; past that it looks again (here its helper finds no server:
// the server may have stopped since), and opens nothing, the device staying as chosen.
TEST (JackAudioDevice, OpensWithoutLookingAgainOnlyWithinASecondOfTheServersAnswer)
{
    FakeJackOfTheTest jack;
    const testsupport::StandInJackHelper noServer ("echo no-server 1");
    jack.lookedJustNow();
    const auto answered = Clock::now();
    const std::unique_ptr<juce::AudioIODevice> device (jack.type.createDevice ("fake-system", {}));
    ASSERT_NE (device, nullptr);
    // The time gone by is what is tested here.
    std::this_thread::sleep_until (answered + std::chrono::milliseconds (1100));
    // Kept as chosen, not open, and said: no error for the manager.
    EXPECT_EQ (device->open ({}, 1, 48000, 256), "");
    EXPECT_EQ (jack.type.lastLook(), LookTaken::noServer);
    ASSERT_EQ (jack.said.get().size(), 1);
    EXPECT_TRUE (jack.said.get()[0].startsWith ("no JACK server runs as the app opened its audio device there"));
    EXPECT_FALSE (device->isOpen());
    EXPECT_EQ (jack.server.portsMade, 0);
}

// Notes the block size each start was given and the size of each block after.
struct BlockNotingCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            juce::FloatVectorOperations::clear (outputs[channel], numSamples);
        if (numSamples != startedWith)
            ++blocksOfAnotherSize;
        lastBlock = numSamples;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        startedWith = device->getCurrentBufferSizeSamples();
        lastBlock = 0;
    }
    void audioDeviceStopped() override {}

    std::atomic<int> startedWith { 0 }, lastBlock { 0 }, blocksOfAnotherSize { 0 };
};

// A block size the server changes (jack_bufsize) reaches the device, and its callback is started
// again on it; no callback is given a block of another size than it was started with.
TEST (JackAudioDevice, FollowsTheBlockSizeTheServerChangesTo)
{
    JackOfTheTest jack;
    if (! jack.start())
        return;
    BlockNotingCallback callback;
    const auto device = jack.openDevice();
    ASSERT_NE (device, nullptr);
    device->start (&callback);
    ASSERT_TRUE (runMessagesUntil ([&] { return callback.lastBlock == testsupport::JackServer::period; }))
        << "no block of " << testsupport::JackServer::period << " frames in " << waitMs / 1000 << " s";

    constexpr int newSize = testsupport::JackServer::period / 2;
    ASSERT_EQ (jack_set_buffer_size (jack.listener->client, newSize), 0);
    EXPECT_TRUE (runMessagesUntil ([&] { return callback.startedWith == newSize && callback.lastBlock == newSize; }))
        << "after " << waitMs / 1000 << " s the device said " << device->getCurrentBufferSizeSamples()
        << " frames, its callback was started with " << callback.startedWith << " and last given " << callback.lastBlock;
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), newSize);
    EXPECT_EQ (device->getAvailableBufferSizes(), juce::Array<int> { newSize });
    EXPECT_EQ (callback.blocksOfAnotherSize, 0);
    device->close();
}
} // namespace jackdevice
