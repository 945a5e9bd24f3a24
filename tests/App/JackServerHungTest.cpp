#include "support/DesktopWindows.h"
#include "support/FakeAudioDevice.h"
#include "support/JackLoopback.h"
#include "support/ServerStopped.h"
#include "support/SpawnedProcess.h"
#include "support/WrapperSettingsFile.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>

#include <signal.h>

// The real app on a JACK server that hangs (stopped with SIGSTOP, as a server that no longer
// answers): a quit saves the session and the app ends while the server is still stopped, although
// closing its device waits for the server's answer: 3 s after the quit, in one line that says so,
// with the status of its save.
namespace hungserver
{
// Ten times the 3 s promised, for a loaded machine, and still far short of a wait of a minute or
// more that would mean the 3 s are not kept.
constexpr double quitBoundSeconds = 30.0;
// Started, the app shows its window and is heard within its look for JACK (5 s at most), its
// window and its device's open: a few times that, for a loaded machine.
constexpr int startBoundMs = 30000;
// A killed program ends as soon as the system has taken it down.
constexpr int killBoundMs = 10000;
const juce::String heldLine { "Hovrin Tarmel: the audio device did not let go within 3 s (a JACK server that does not "
                              "answer?); the session is saved, and the app ends without waiting for it." };
constexpr int recordCycles = 60 * testsupport::JackServer::sampleRate / testsupport::JackServer::period; // a slow start

// The test's client as the app's device, its input heard, and no window position yet: one in the
// file afterwards is the session the app saved.
void chooseTheLoopAsDevice()
{
    auto settings = testsupport::openWrapperSettings();
    settings->clear();
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", testsupport::jackTypeName);
    setup.setAttribute ("audioInputDeviceName", testsupport::loopClientName);
    setup.setAttribute ("audioOutputDeviceName", testsupport::loopClientName);
    settings->setValue ("audioSetup", &setup);
    settings->setValue ("shouldMuteInput", false);
    ASSERT_TRUE (settings->save());
}

} // namespace hungserver

TEST (JackServerHung, TheAppQuitsWithItsSessionSavedWhileTheServerIsStopped)
{
    using namespace hungserver;
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;

    testsupport::JackServer server;
    if (! server.startForCase())
        return;
    std::vector<float> tone (testsupport::JackServer::sampleRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * (float) std::sin (0.05 * (double) i);
    testsupport::JackLoopback loop (tone, tone, recordCycles);
    juce::String refusal;
    ASSERT_TRUE (loop.start (server.getName(), testsupport::loopClientName, refusal)) << refusal;
    chooseTheLoopAsDevice();

    testsupport::SpawnedProcess app;
    ASSERT_TRUE (app.start ({ QUARVO_APP_PATH }, { "JACK_DEFAULT_SERVER=" + server.getName() }));
    juce::String silence;
    ASSERT_GE (loop.waitForSound (1, hungserver::startBoundMs, [&app] { return app.isRunning(); }, "the app, started", silence), 0)
        << silence << "; its output:\n" << app.readOutput();

    testsupport::ServerStopped hung (server.getProcessId());
    ASSERT_TRUE (hung.stopped);
    const auto quitAt = std::chrono::steady_clock::now();
    app.sendSignal (SIGTERM);
    const bool endedWhileHung = app.waitForExit ((int) (hungserver::quitBoundSeconds * 1000));
    const auto quitSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - quitAt).count();
    hung.resume();
    app.stop();

    const auto output = app.readOutput();
    ASSERT_TRUE (endedWhileHung) << "the app was still running " << hungserver::quitBoundSeconds
                                 << " s after SIGTERM; its output:\n" << output;
    std::cout << "A quit on a stopped JACK server took " << juce::String (quitSeconds, 1) << " s" << std::endl;
    EXPECT_LT (quitSeconds, hungserver::quitBoundSeconds) << output;
    EXPECT_EQ (app.getEndingSignal(), 0) << output;
    EXPECT_EQ (app.getExitCode(), 0) << output;
    EXPECT_EQ (output.trimEnd(), hungserver::heldLine) << "not the one line promised";
    EXPECT_TRUE (testsupport::openWrapperSettings()->containsKey ("windowX")) << "no session saved";
    EXPECT_TRUE (testsupport::openWrapperSettings()->containsKey ("filterState")) << "no session saved";
}

// A start on a JACK server that does not answer (stopped, as a hung one): the framework's own look
// for JACK would hold the start for good, before the window. The app's first look, bounded, gives
// JACK up for the run and says so in one line; the window shows while the server is still stopped,
// and a quit then ends the app as usual, the session saved and the JACK device chosen kept for the
// next start. A quit during that look (before the window) ends the start at once, in one line,
// leaving the last session as it was. An app killed during that look takes its helper, which waits
// on the server, with it.
TEST (JackServerHung, AStartOnAStoppedServerShowsItsWindowOrEndsAtOnceOnAQuit)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;

    testsupport::JackServer server;
    if (! server.startForCase())
        return;
    std::vector<float> tone (testsupport::JackServer::sampleRate, 0.0f);
    testsupport::JackLoopback loop (tone, tone, hungserver::recordCycles);
    juce::String refusal;
    ASSERT_TRUE (loop.start (server.getName(), testsupport::loopClientName, refusal)) << refusal;
    testsupport::tolerateXErrorsAsTheAppDoes();
    testsupport::ForeignWindows windows;
    ASSERT_TRUE (windows.isOpen());

    enum class End
    {
        quitOnceTheWindowShows,
        quitDuringTheLook,
        killedDuringTheLook
    };
    for (const auto end : { End::quitOnceTheWindowShows, End::quitDuringTheLook, End::killedDuringTheLook })
    {
        const bool duringTheLook = end != End::quitOnceTheWindowShows;
        SCOPED_TRACE (end == End::quitOnceTheWindowShows ? "a quit once the window shows"
                      : end == End::quitDuringTheLook    ? "a quit during the look"
                                                         : "killed during the look");
        hungserver::chooseTheLoopAsDevice();
        const auto before = testsupport::wrapperSettingsFile().loadFileAsString();
        testsupport::ServerStopped hung (server.getProcessId());
        ASSERT_TRUE (hung.stopped);

        testsupport::SpawnedProcess app;
        ASSERT_TRUE (app.start ({ QUARVO_APP_PATH }, { "JACK_DEFAULT_SERVER=" + server.getName() }));
        unsigned long window = 0;
        if (duringTheLook)
        {
            // In the look: its helper waits on the server.
            for (int waited = 0; waited < hungserver::startBoundMs && ! app.hasChildRunning ("quarvo-jack-helper") && app.isRunning();
                 waited += 20)
                juce::Thread::sleep (20);
            ASSERT_TRUE (app.hasChildRunning ("quarvo-jack-helper"))
                << "the app's look for JACK had not begun " << hungserver::startBoundMs / 1000 << " s after its start; its output:\n"
                << app.readOutput();
        }
        else
        {
            for (int waited = 0; waited < hungserver::startBoundMs && window == 0 && app.isRunning(); waited += 100)
            {
                juce::Thread::sleep (100);
                window = windows.findViewableWindow (testsupport::appTitle, app.getId());
            }
            ASSERT_NE (window, 0u) << "no window " << hungserver::startBoundMs / 1000
                                   << " s after the start while the server was stopped; the app's output:\n" << app.readOutput();
        }

        if (end == End::killedDuringTheLook)
        {
            const auto helper = app.childRunning ("quarvo-jack-helper");
            app.sendSignal (SIGKILL);
            // Many times what the system takes to end it once its owner has gone.
            for (int waited = 0; waited < hungserver::killBoundMs && ! testsupport::processHasEnded (helper); waited += 20)
                juce::Thread::sleep (20);
            const bool helperEnded = testsupport::processHasEnded (helper);
            if (! helperEnded)
                ::kill (helper, SIGKILL);
            EXPECT_TRUE (helperEnded) << "the app's helper still waited on the server " << hungserver::killBoundMs / 1000
                                      << " s after the app was killed";
            EXPECT_TRUE (app.waitForExit (hungserver::killBoundMs)) << "the app was still there " << hungserver::killBoundMs / 1000
                                                                  << " s after SIGKILL";
            EXPECT_EQ (app.getEndingSignal(), SIGKILL);
            EXPECT_EQ (testsupport::wrapperSettingsFile().loadFileAsString(), before);
            continue;
        }
        app.sendSignal (SIGTERM);
        const bool ended = app.waitForExit ((int) (hungserver::quitBoundSeconds * 1000));
        hung.resume();
        app.stop();

        const auto output = app.readOutput();
        ASSERT_TRUE (ended) << "the app was still running " << hungserver::quitBoundSeconds << " s after SIGTERM; its output:\n"
                            << output;
        EXPECT_EQ (app.getEndingSignal(), 0) << output;
        EXPECT_EQ (app.getExitCode(), 0) << output;
        const auto settings = testsupport::openWrapperSettings();
        if (duringTheLook)
        {
            EXPECT_EQ (juce::StringArray::fromLines (output.trim()),
                       juce::StringArray ("Hovrin Tarmel: asked to quit as it started; it ends, leaving the last session as it was."));
            EXPECT_EQ (testsupport::wrapperSettingsFile().loadFileAsString(), before);
            continue;
        }
        EXPECT_EQ (juce::StringArray::fromLines (output.trim()),
                   juce::StringArray ("Hovrin Tarmel: the JACK server did not answer within 5 s as the app started (a server "
                                      "stopped, or hung?): JACK devices are not offered until the app starts again."));
        EXPECT_TRUE (settings->containsKey ("windowX")) << "no session saved";
        const auto setup = settings->getXmlValue ("audioSetup");
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getStringAttribute ("deviceType"), testsupport::jackTypeName);
        EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), testsupport::loopClientName);
    }
}
