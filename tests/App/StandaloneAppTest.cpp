#include "App/Jack/JackUserStore.h"
#include "PluginProcessor/PluginProcessor.h"

#include "support/CuttingXProxy.h"
#include "support/DesktopWindows.h"
#include "support/FileTestHelpers.h"
#include "support/JackListeningClient.h"
#include "support/JackLoopback.h"
#include "support/PrivateSharedMemory.h"
#include "support/ScopedEnvironment.h"
#include "support/SpawnedProcess.h"
#include "support/WrapperSettingsFile.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using testsupport::appTitle;
using testsupport::openWrapperSettings;
using testsupport::wrapperSettingsFile;

// The value of one parameter in the processor state the wrapper saved, or nothing.
std::optional<float> savedParameter (const juce::String& id)
{
    juce::MemoryBlock saved;
    if (! saved.fromBase64Encoding (openWrapperSettings()->getValue ("filterState")))
        return {};

    const auto state = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    for (const auto& child : state)
        if (child["id"].toString() == id)
            return (float) child["value"];
    return {};
}

struct AppRun
{
    bool finished = false;
    int exitCode = -1;
    int endingSignal = 0;
    juce::String output;
    juce::Point<int> windowTopLeft;
    juce::Point<int> windowSize;
};

// The app ends within a few seconds of a quit, or of its display's loss, whatever its JACK server
// does: ten times that, for a loaded machine.
constexpr int appQuitBoundMs = 30000;

// How the test ends a running app, given the app and its window.
using WayOut = std::function<void (testsupport::SpawnedProcess&, testsupport::ForeignWindows&, unsigned long window)>;

// How the app is started: by this command (a path, or a name looked up in PATH), from this folder.
struct AppStart
{
    juce::String command { QUARVO_APP_PATH };
    juce::File folder; // the test's own where none
};

// Starts the real app binary as a user does, waits for its window and ends it the given way;
// with a file-size limit, as `ulimit -f` sets one for the app alone.
AppRun runApp (const WayOut& end, std::optional<rlim_t> fileSizeLimit = {}, const AppStart& how = {})
{
    AppRun run;
    testsupport::tolerateXErrorsAsTheAppDoes();
    testsupport::ForeignWindows windows;
    if (! windows.isOpen())
    {
        ADD_FAILURE() << "no connection to the X display";
        return run;
    }

    testsupport::SpawnedProcess app;
    app.setWorkingFolder (how.folder);
    if (! app.start ({ how.command }, {}, testsupport::SpawnedProcess::Lifetime::ownsItself, fileSizeLimit))
    {
        ADD_FAILURE() << "cannot start " << how.command;
        return run;
    }

    // Found by its process id too: other tests may run the app on the same display. The bounds
    // here are generous, for a slowed app on a loaded machine; only a hung one reaches them.
    unsigned long window = 0;
    for (int waited = 0; waited < 120000 && window == 0 && app.isRunning(); waited += 100)
    {
        juce::Thread::sleep (100);
        window = windows.findViewableWindow (appTitle, app.getId());
    }

    if (window == 0)
    {
        app.stop();
        ADD_FAILURE() << "no window titled \"" << appTitle << "\" appeared (the app ended with status "
                      << app.getExitCode() << ", signal " << app.getEndingSignal() << "); output:\n" << app.readOutput();
        return run;
    }

    run.windowTopLeft = windows.topLeftOf (window);
    run.windowSize = windows.sizeOf (window);
    end (app, windows, window);
    run.finished = app.waitForExit (appQuitBoundMs);
    app.stop();
    run.output = app.readOutput();
    run.exitCode = app.getExitCode();
    run.endingSignal = app.getEndingSignal();
    return run;
}

void closeWindow (testsupport::SpawnedProcess& app, testsupport::ForeignWindows& windows, unsigned long window)
{
    // A close that reaches the window before the app listens for it is lost, as it would be with
    // a real window manager; like an impatient user, ask again until the app has gone.
    for (int attempt = 0; attempt < appQuitBoundMs / 1000 && app.isRunning(); ++attempt)
    {
        windows.askToClose (window);
        app.waitForExit (1000);
    }
}

// A preset and a category folder whose names are Latin-1, as a pack unzipped from another system
// leaves them, beside a default preset; made from raw bytes, as no juce::String can hold them.
void plantNamesThatAreNotUtf8 (const juce::File& presetRoot, const juce::MemoryBlock& state)
{
    const auto write = [&state] (const std::string& path)
    {
        std::ofstream out (path, std::ios::binary);
        out.write (static_cast<const char*> (state.getData()), (std::streamsize) state.getSize());
        ASSERT_TRUE (out.good()) << path;
    };

    const auto root = presetRoot.getFullPathName().toStdString();
    ASSERT_TRUE (presetRoot.getChildFile ("Basic").createDirectory());
    write (root + "/Basic/BA Default.kqp");
    write (root + "/Basic/Voil\xe0 Warm Pad.kqp");
    ASSERT_EQ (::mkdir ((root + "/Ambi\xebnt").c_str(), 0755), 0);
    write (root + "/Ambi\xebnt/Pad.kqp");
}

// Nothing on the app's output but the lines the case expects, in their order, each named by its
// beginning. Any other line fails it: an assertion, or a watchdog that ended a quit that did not
// hang.
void expectOnlyLines (const juce::String& output, const juce::StringArray& linesExpected)
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.isNotEmpty())
            lines.add (line);
    bool asExpected = lines.size() == linesExpected.size();
    for (int i = 0; asExpected && i < lines.size(); ++i)
        asExpected = lines[i].startsWith (linesExpected[i]);
    EXPECT_TRUE (asExpected) << "expected no line on the app's output but those beginning:\n"
                             << linesExpected.joinIntoString ("\n") << "\nit wrote:\n" << output;
}

// A clean run: ended as asked, with status 0, and only the lines the case expects.
void expectCleanRun (const AppRun& run, const juce::StringArray& linesExpected)
{
    ASSERT_TRUE (run.finished) << "still running " << appQuitBoundMs / 1000 << " s after it was asked to quit; output:\n" << run.output;
    EXPECT_EQ (run.endingSignal, 0) << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;
    expectOnlyLines (run.output, linesExpected);
}

// What a start with no audio device chosen says where the device it tries does not open: as every
// case starts the app, whatever sound card the machine has (see UsersAlsaConfiguration below).
const juce::String startsWithoutSound { "Hovrin Tarmel: the app starts without sound: " };

// The way out taken once the app's start is over, as that line says: its window shows before the
// start's last line, and an X connection lost before the line ends the app without it.
WayOut onceStartedWithoutSound (WayOut end)
{
    return [end] (testsupport::SpawnedProcess& app, testsupport::ForeignWindows& windows, unsigned long window)
    {
        for (int waited = 0; waited < appQuitBoundMs && ! app.readOutput().contains (startsWithoutSound) && app.isRunning();
             waited += 20)
            juce::Thread::sleep (20);
        end (app, windows, window);
    };
}

// The user's ALSA configuration (~/.asoundrc, in the test's HOME), which the app reads as it
// starts, as given for the case.
struct UsersAlsaConfiguration
{
    explicit UsersAlsaConfiguration (const juce::String& text) { EXPECT_TRUE (file.replaceWithText (text)); }
    ~UsersAlsaConfiguration() { file.deleteFile(); }

    const juce::File file { "~/.asoundrc" };
};

// ALSA's default there a PCM that opens, shown as "Quarvo Null"; or a card gone, which does not.
constexpr const char* defaultThatOpens = "pcm.!default { type null hint { show on description \"Quarvo Null\" } }\n";
constexpr const char* defaultGone = "pcm.!default { type hw card 9 hint { show on description \"Gone Card, USB Audio\" } }\n";

// Every case starts the app, which looks for JACK as it starts: only in the test's own /dev/shm;
// and with ALSA's default a card that is not there, as on a machine without a sound card, unless
// the case gives another.
struct AppCaseSetUp
{
    AppCaseSetUp() { testsupport::jackKeptPrivateForCase(); }
    const UsersAlsaConfiguration alsa { defaultGone };
};

class StandaloneApp : public ::testing::Test
{
protected:
    std::optional<AppCaseSetUp> setUp;
    void SetUp() override { setUp.emplace(); }
};
} // namespace

// The app comes up without a sound card, shows its editor in its window, and quits cleanly when
// the window is closed, saving its state; preset names that are not UTF-8 in its preset tree are
// passed over and the default preset beside them still loads. Started again, it restores the
// state the wrapper kept: what it saves on the way out then is that state, not the defaults.
TEST_F (StandaloneApp, StartsQuitsCleanlyAndRestoresItsLastSession)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    wrapperSettingsFile().deleteFile();

    const juce::File presetRoot ("~/.config/Vorlix Audio/Tarmel/Presets");
    juce::MemoryBlock defaultPreset;
    {
        QuarvoAudioProcessor processor;
        processor.getParameterManager().setValue ("dirt_mix", 23.0f, true);
        processor.getStateInformation (defaultPreset);
    }
    plantNamesThatAreNotUtf8 (presetRoot, defaultPreset);

    // What a killed save of the settings left beside them goes; beside it in that shared folder,
    // nothing else: not a name only earlier versions gave (in the data folder), nor another's.
    const auto left = [] (const juce::String& name)
    {
        const auto file = wrapperSettingsFile().getSiblingFile (name);
        file.replaceWithText ("left");
        file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
        return file;
    };
    const auto killedSave = left (".quarvo-0123456789abcdef.tmp");
    const juce::File othersToKeep[] { left (".settings.pref.1f2e3d.tmp"), left (".quarvo-0123.tmp"), left ("editor.tmp") };

    const auto firstRun = runApp (closeWindow);
    expectCleanRun (firstRun, { startsWithoutSound });
    EXPECT_FALSE (killedSave.exists());
    for (const auto& file : othersToKeep)
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName();
    // The editor at its design size, 982 x 520, in the wrapper's frame under its band with the
    // options button.
    EXPECT_TRUE (juce::Range<int> (982, 992).contains (firstRun.windowSize.x)) << firstRun.windowSize.x;
    EXPECT_TRUE (juce::Range<int> (520, 600).contains (firstRun.windowSize.y)) << firstRun.windowSize.y;
    EXPECT_TRUE (wrapperSettingsFile().loadFileAsString().contains ("filterState"));
    EXPECT_TRUE (presetRoot.getChildFile ("User").isDirectory());
    {
        juce::MemoryBlock saved;
        ASSERT_TRUE (saved.fromBase64Encoding (openWrapperSettings()->getValue ("filterState")));
        const auto state = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        EXPECT_EQ (state.getChildWithName ("Curr_Preset")["Curr_Cat"].toString(), "Basic");
        EXPECT_FLOAT_EQ ((float) state.getChildWithProperty ("id", "dirt_mix")["value"], 23.0f);
    }

    juce::MemoryBlock previous;
    {
        QuarvoAudioProcessor processor;
        processor.getParameterManager().setValue ("dirt_mix", 37.0f, true);
        processor.getStateTree().setProperty (QuarvoAudioProcessor::processorOrderId,
                                              juce::Array<juce::var> { 4, 3, 2, 1, 0 }, nullptr);
        processor.getStateInformation (previous);
    }
    openWrapperSettings()->setValue ("filterState", previous.toBase64Encoding());

    // Still no device chosen: said again.
    expectCleanRun (runApp (closeWindow), { startsWithoutSound });

    juce::MemoryBlock saved;
    ASSERT_TRUE (saved.fromBase64Encoding (openWrapperSettings()->getValue ("filterState")));
    const auto state = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    EXPECT_EQ (state[QuarvoAudioProcessor::processorOrderId], juce::var (juce::Array<juce::var> { 4, 3, 2, 1, 0 }));
    EXPECT_EQ (savedParameter ("dirt_mix"), 37.0f);
}

// The app finds its JACK helper beside itself however it is started: by name from PATH, through a
// link to a link, or by a path relative to another folder; its look for JACK, with no server, then
// keeps JACK and says nothing. Where the helper is truly missing (a copy of the app's folder without
// it, started through a link), one line names it where it belongs, beside the app itself, and the
// JACK library says nothing of its own.
TEST_F (StandaloneApp, FindsItsHelperBesideItselfHoweverItIsStarted)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    const testsupport::ScopedTempFolder place;
    const juce::File app (QUARVO_APP_PATH);
    for (const char* folder : { "copy", "links", "bin", "elsewhere" })
        ASSERT_TRUE ((place / folder).createDirectory());

    const auto copy = place / "copy";
    for (const auto& file : app.getParentDirectory().findChildFiles (juce::File::findFiles, false))
    {
        if (file.getFileName() == "quarvo-jack-helper")
            continue;
        std::error_code error;
        std::filesystem::copy_file (file.getFullPathName().toStdString(),
                                    copy.getChildFile (file.getFileName()).getFullPathName().toStdString(), error);
        ASSERT_FALSE (error) << error.message();
    }
    const std::pair<const char*, juce::String> links[] {
        { "links/first", app.getFullPathName() },     { "links/second", "first" },
        { "bin/quarvo", "../links/second" },          { "links/copy", copy.getChildFile (app.getFileName()).getFullPathName() },
        { "bin/quarvo-copy", "../links/copy" },
    };
    for (const auto& [link, target] : links)
        ASSERT_EQ (::symlink (target.toRawUTF8(), (place / link).getFullPathName().toRawUTF8()), 0) << link;
    wrapperSettingsFile().deleteFile();
    const char* path = std::getenv ("PATH");
    const testsupport::ScopedEnvironment searched ("PATH", (place / "bin").getFullPathName() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));

    struct Case
    {
        const char* what;
        juce::String command;
        bool helperMissing;
    };
    const Case cases[] {
        { "by name from PATH, through links", "quarvo", false },
        { "through a link to a link", (place / "links/second").getFullPathName(), false },
        { "by a relative path from another folder", "../links/second", false },
        { "a copy without its helper, by name", "quarvo-copy", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runApp (closeWindow, {}, { c.command, place / "elsewhere" });
        const auto missingLine = "Hovrin Tarmel: the app's look for a JACK server could not be made (its helper \""
                                 + copy.getChildFile ("quarvo-jack-helper").getFullPathName() + "\" is missing)";
        expectCleanRun (run, c.helperMissing ? juce::StringArray (missingLine, startsWithoutSound) : juce::StringArray (startsWithoutSound));
    }
}

// A saved state whose length would have the wrapper allocate 2^64 bytes aborted the app at every
// start. Its settings are set aside to a numbered copy and said so; the app starts afresh, quits
// cleanly and saves a good state in new settings.
TEST_F (StandaloneApp, StartsAfreshWhenItsSettingsHoldAMalformedState)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;

    const juce::String malformed ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                  "  <VALUE name=\"filterState\" val=\"-1.AAAAAAAA\"/>\n</PROPERTIES>\n");
    const auto copy = wrapperSettingsFile().getSiblingFile (wrapperSettingsFile().getFileName() + ".corrupt");
    copy.deleteFile();
    ASSERT_TRUE (wrapperSettingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (wrapperSettingsFile().replaceWithText (malformed, false, false, "\n"));

    expectCleanRun (runApp (closeWindow), { "The saved session in \"" + wrapperSettingsFile().getFullPathName()
                                                + "\" could not be used and was kept as \"" + copy.getFileName() + "\"",
                                            startsWithoutSound });

    EXPECT_EQ (copy.loadFileAsString(), malformed);
    juce::MemoryBlock saved;
    ASSERT_TRUE (saved.fromBase64Encoding (openWrapperSettings()->getValue ("filterState")));
    EXPECT_TRUE (juce::ValueTree::readFromData (saved.getData(), saved.getSize()).hasType ("Quarvo"));
}

namespace
{
struct OtherWayOut
{
    const char* name;
    WayOut end;
};

WayOut sendSignal (int signal)
{
    return [signal] (testsupport::SpawnedProcess& app, testsupport::ForeignWindows&, unsigned long) { app.sendSignal (signal); };
}

// The window system takes the app's window away, or its whole X connection.
void destroyWindow (testsupport::SpawnedProcess&, testsupport::ForeignWindows& windows, unsigned long window)
{
    windows.destroy (window);
}

void killXClient (testsupport::SpawnedProcess&, testsupport::ForeignWindows& windows, unsigned long window)
{
    windows.killClient (window);
}

// A write to the X connection that the server has just closed raises SIGPIPE before the loss shows:
// the app must live on to take the loss (and save) as ever.
void killXClientAfterAWriteToItsClosedConnection (testsupport::SpawnedProcess& app, testsupport::ForeignWindows& windows,
                                                  unsigned long window)
{
    app.sendSignal (SIGPIPE);
    windows.killClient (window);
}

void PrintTo (const OtherWayOut& wayOut, std::ostream* os)
{
    *os << wayOut.name;
}

class StandaloneAppWayOut : public ::testing::TestWithParam<OtherWayOut>
{
protected:
    std::optional<AppCaseSetUp> setUp;
    void SetUp() override { setUp.emplace(); }
};
} // namespace

// Every other way out ends the app as its close button does: the state is saved first. The app
// starts with no saved state on a default preset that differs from the defaults, so the preset's
// value reaches the settings file only through a save on the way out, and the next start finds it.
TEST_P (StandaloneAppWayOut, SavesTheStateAndQuitsCleanly)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    wrapperSettingsFile().deleteFile();

    juce::MemoryBlock preset;
    {
        QuarvoAudioProcessor processor;
        processor.getParameterManager().setValue ("dirt_mix", 37.0f, true);
        processor.getStateInformation (preset);
    }
    const auto defaultPreset = QuarvoAudioProcessor::getPresetRootDirectory().getChildFile ("Basic/BA Default.kqp");
    ASSERT_TRUE (defaultPreset.getParentDirectory().createDirectory());
    ASSERT_TRUE (defaultPreset.replaceWithData (preset.getData(), preset.getSize()));

    const auto run = runApp (onceStartedWithoutSound (GetParam().end));
    expectCleanRun (run, { startsWithoutSound });
    EXPECT_EQ (savedParameter ("dirt_mix"), 37.0f);

    // The window opens where it was last, also after the window system took it away.
    const auto settings = openWrapperSettings();
    EXPECT_EQ (settings->getIntValue ("windowX"), run.windowTopLeft.x);
    EXPECT_EQ (settings->getIntValue ("windowY"), run.windowTopLeft.y);
}

INSTANTIATE_TEST_SUITE_P (
    Quits, StandaloneAppWayOut,
    ::testing::Values (OtherWayOut { "SIGINT", sendSignal (SIGINT) }, OtherWayOut { "SIGTERM", sendSignal (SIGTERM) },
                       OtherWayOut { "SIGHUP", sendSignal (SIGHUP) }, OtherWayOut { "WindowDestroyed", destroyWindow },
                       OtherWayOut { "ClientKilled", killXClient },
                       OtherWayOut { "ClientKilledAfterABrokenWrite", killXClientAfterAWriteToItsClosedConnection }),
    [] (const ::testing::TestParamInfo<OtherWayOut>& wayOut) { return std::string (wayOut.param.name); });

// An ALSA device chosen that cannot be opened as the app starts (one ALSA no longer offers, a card
// taken away; or its input alone, a USB microphone unplugged, its output still there) is said in
// one line, naming it, with what the framework opens in its place (ALSA's default, where it opens),
// and stays chosen: the next start tries it again, and says so again.
TEST_F (StandaloneApp, SaysASavedAlsaDeviceItCannotOpenAndKeepsItChosen)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::String gone { "Gone USB Card" }, goneInput { "Gone USB Microphone" };
    const juce::String notOffered { "\") could not be opened as the app started (ALSA does not offer it): " };
    struct Case
    {
        const char* what;
        const char* alsaConfiguration;
        juce::String output, input, line;
    };
    const Case cases[] {
        { "the device gone", defaultThatOpens, gone, gone,
          "Hovrin Tarmel: the ALSA device chosen (\"" + gone + notOffered + "the app plays through \"Quarvo Null\" meanwhile" },
        { "the device gone, the default not opening either", defaultGone, gone, gone,
          "Hovrin Tarmel: the ALSA device chosen (\"" + gone + notOffered + "the app goes on without sound" },
        { "its input gone, its output there", defaultThatOpens, "Quarvo Null", goneInput,
          "Hovrin Tarmel: the ALSA device chosen (\"" + goneInput + notOffered + "the app takes its input from \"Quarvo Null\" meanwhile" },
    };

    for (const auto& c : cases)
    {
        const UsersAlsaConfiguration alsa (c.alsaConfiguration);
        {
            auto settings = openWrapperSettings();
            settings->clear();
            juce::XmlElement setup ("DEVICESETUP");
            setup.setAttribute ("deviceType", "ALSA");
            setup.setAttribute ("audioOutputDeviceName", c.output);
            setup.setAttribute ("audioInputDeviceName", c.input);
            settings->setValue ("audioSetup", &setup);
            ASSERT_TRUE (settings->save());
        }

        for (const auto* start : { "first start", "next start" })
        {
            SCOPED_TRACE (juce::String (c.what) + ", " + start);
            expectCleanRun (runApp (closeWindow), { c.line });
            const auto saved = openWrapperSettings()->getXmlValue ("audioSetup");
            ASSERT_NE (saved, nullptr);
            EXPECT_EQ (saved->getStringAttribute ("deviceType"), "ALSA");
            EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), c.output);
            EXPECT_EQ (saved->getStringAttribute ("audioInputDeviceName"), c.input);
        }
    }
}

// A start with no audio device chosen (nothing saved) whose default device does not open (here a
// card gone that the user's ALSA configuration makes ALSA's default) says so in one line once its
// last try is over, naming the device and why, and where to choose another; so does the next
// start, nothing being chosen yet. Where ALSA's default opens, nothing is said.
TEST_F (StandaloneApp, SaysThatTheDefaultDeviceOfAStartWithNothingChosenDidNotOpen)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    wrapperSettingsFile().deleteFile();
    {
        const UsersAlsaConfiguration alsa (defaultGone);
        for (const auto* start : { "first start", "next start" })
        {
            SCOPED_TRACE (start);
            expectCleanRun (runApp (closeWindow), { startsWithoutSound + "its default audio device, ALSA's \"Gone Card, USB Audio\", "
                                                    "could not be opened (it shows no channel); choose a device under \"Options\", "
                                                    "\"Audio/MIDI Settings...\"." });
        }
    }

    const UsersAlsaConfiguration alsa (defaultThatOpens);
    expectCleanRun (runApp (closeWindow), {});
}

// A plug-in that ALSA loads as the framework's ALSA type tries the user's default, and that makes
// a JACK client in the app's process by JACK's jack_client_open (a copy of ALSA's JACK plug-in
// under another name, a plug-in of another package: no walk of ALSA's configuration knows them):
// the app's own jack_client_open refuses it, so that no client but the app's own joins the server,
// and the app's JACK device still plays there.
TEST_F (StandaloneApp, AJackClientAnAlsaPlugInMakesInTheAppIsRefusedAndTheDeviceStillPlays)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    testsupport::JackServer server;
    if (! server.startForCase())
        return;
    testsupport::ListeningClient listener (server.getName());
    ASSERT_NE (listener.client, nullptr);
    // The device chosen, which plays a tone into the app and records what comes back.
    std::vector<float> tone ((size_t) testsupport::JackServer::sampleRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * (float) std::sin (0.05 * (double) i);
    testsupport::JackLoopback loop (tone, tone, 1000);
    juce::String refusal;
    ASSERT_TRUE (loop.start (server.getName(), testsupport::loopClientName, refusal)) << refusal;
    const testsupport::ScopedEnvironment onTheServer ("JACK_DEFAULT_SERVER", server.getName());
    // The files of the test's HOME the case writes, for the next case.
    const juce::File asoundrc ("~/.asoundrc"), result ("~/alsa-plugin-client");
    const struct LeftAsFound
    {
        ~LeftAsFound()
        {
            for (const auto& file : files)
                file.deleteFile();
        }
        std::vector<juce::File> files;
    } leftAsFound { { asoundrc, result, wrapperSettingsFile() } };
    result.deleteFile();
    {
        auto settings = openWrapperSettings();
        settings->clear();
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioOutputDeviceName", testsupport::loopClientName);
        setup.setAttribute ("audioInputDeviceName", testsupport::loopClientName);
        settings->setValue ("audioSetup", &setup);
        settings->setValue ("shouldMuteInput", false);
        ASSERT_TRUE (settings->save());
    }

    // The user's ALSA default, of the plug-in's type: hinted nowhere, it is opened to be tried.
    ASSERT_TRUE (asoundrc.replaceWithText ("pcm_type.quarvoprobe { lib \"" QUARVO_JACK_CLIENT_PROBE_PCM "\" }\n"
                                           "pcm.!default { type quarvoprobe result \""
                                           + result.getFullPathName() + "\" hint.show off }\n"));

    // Its start takes a look for JACK (5 s at most), its window and its device's open.
    constexpr int secondsToBeHeardAtMost = 60;
    juce::String silence;
    int heard = -1;
    const auto run = runApp (
        [&] (testsupport::SpawnedProcess& app, testsupport::ForeignWindows&, unsigned long)
        {
            heard = loop.waitForSound (1, secondsToBeHeardAtMost * 1000, [&app] { return app.isRunning(); }, "the app",
                                       silence);
            app.sendSignal (SIGTERM);
        });
    expectCleanRun (run, {});
    EXPECT_GE (heard, 0) << silence << "; the app's output:\n" << run.output;
    // The framework tries the default as it lists ALSA's devices, before the window shows.
    ASSERT_TRUE (result.existsAsFile()) << "the plug-in was not opened";
    const auto said = juce::StringArray::fromLines (result.loadFileAsString().trim());
    EXPECT_TRUE (said.contains ("refused") && ! said.contains ("joined")) << said.joinIntoString (", ");
    EXPECT_FALSE (listener.takeClientsJoined().contains ("alsa-plugin-client"));
}

// A session the disk cannot take at the way out is not passed off as saved: the app says what
// could not be saved and why, ends with status 1, and the settings it saved before stay whole;
// however it is ended without its close button: a signal, the window system taking its window, or
// its X connection.
TEST_F (StandaloneApp, ASessionTheDiskCannotTakeIsReportedAndTheOldSettingsStay)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    wrapperSettingsFile().deleteFile();
    expectCleanRun (runApp (closeWindow), { startsWithoutSound });

    // Without its state the settings differ from what the next run saves, which is larger than
    // the disk then takes (the preferences still fit).
    openWrapperSettings()->removeValue ("filterState");
    const auto before = wrapperSettingsFile().loadFileAsString();
    ASSERT_TRUE (before.isNotEmpty());

    const OtherWayOut waysOut[] {
        { "SIGTERM", sendSignal (SIGTERM) }, { "WindowDestroyed", destroyWindow }, { "ClientKilled", killXClient }
    };
    for (const auto& wayOut : waysOut)
    {
        SCOPED_TRACE (wayOut.name);
        const auto run = runApp (onceStartedWithoutSound (wayOut.end), (rlim_t) before.getNumBytesAsUTF8() + 2048);

        ASSERT_TRUE (run.finished) << "still running " << appQuitBoundMs / 1000 << " s after it was asked to quit; output:\n" << run.output;
        EXPECT_EQ (run.endingSignal, 0) << run.output;
        EXPECT_EQ (run.exitCode, 1) << run.output;
        expectOnlyLines (run.output, { startsWithoutSound, "The session could not be saved in \"" + wrapperSettingsFile().getFullPathName()
                                                               + "\": File too large" });
        EXPECT_EQ (wrapperSettingsFile().loadFileAsString(), before);
    }
}

namespace
{
// Every file below the folder, by its path there, with its content.
std::map<juce::String, juce::String> filesBelow (const juce::File& folder)
{
    std::map<juce::String, juce::String> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
        files[file.getRelativePathFrom (folder)] = file.loadFileAsString();
    return files;
}

// JACK keeps one store per user under /dev/shm, made by the first JACK program of the user that
// looks for a server (the app does as it starts) and removed when a server ends. An app under a
// file-size limit that made it would leave it empty, and every JACK program of the user would then
// wait minutes on it, until a server ends. So the store is made by this process before the app
// starts. The /dev/shm is this test process's own: no other test's server ends it meanwhile.
juce::File jackStoreRegion()
{
    return JackUserStore::defaultFolder().getChildFile ("__db.001");
}

void makeTheJackStore()
{
    jack_status_t status {};
    if (auto* client = jack_client_open ("quarvo-store-maker", JackNoStartServer, &status))
        jack_client_close (client);
}

// The editor shows an alert as a dark box over its middle, which is light otherwise. Its lines
// of light text (a path, which differs from run to run) pass through the middle, so the test is
// that most pixels there are dark, not their mean brightness.
bool alertCoversTheMiddle (testsupport::ForeignWindows& windows, unsigned long window)
{
    const auto middle = windows.topLeftOf (window) + windows.sizeOf (window) / 2;
    const auto image = windows.grabScreen ({ middle.x - 20, middle.y - 30, 40, 60 });
    if (! image.isValid())
        return false;

    int darkPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            darkPixels += image.getPixelAt (x, y).getPerceivedBrightness() < 0.3f ? 1 : 0;
    return darkPixels * 2 > image.getWidth() * image.getHeight();
}
} // namespace

// Under a file-size limit (`ulimit -f`, as a shared or managed machine may set) a write past it
// fails as on a full disk instead of ending the app with SIGXFSZ. With a fresh HOME the
// preferences' first write, before the window shows, fails and is told in the window; with a
// data folder the first write is the session's on the way out. Either way the app says on its
// error output what it could not save and why, ends with status 1, and leaves every file as it
// was, without a temporary one, and JACK's store as it was.
TEST_F (StandaloneApp, WritesPastAFileSizeLimitFailAsOnAFullDisk)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File config ("~/.config");

    for (const bool fresh : { true, false })
    {
        SCOPED_TRACE (fresh ? "a fresh HOME" : "a data folder");
        testsupport::removeFolderTree (config);

        if (! fresh)
        {
            expectCleanRun (runApp (closeWindow), { startsWithoutSound });
            // Without its state the session differs from what the next run saves.
            openWrapperSettings()->removeValue ("filterState");
        }

        const auto before = filesBelow (config);
        makeTheJackStore();
        bool alertShown = false;
        const auto run = runApp ([&] (testsupport::SpawnedProcess& app, testsupport::ForeignWindows& windows, unsigned long window)
        {
            for (int waited = 0; fresh && waited < 120000 && ! alertShown && app.isRunning(); waited += 100)
            {
                juce::Thread::sleep (100);
                alertShown = alertCoversTheMiddle (windows, window);
            }
            app.sendSignal (SIGTERM);
        }, 0);

        ASSERT_TRUE (run.finished) << "still running " << appQuitBoundMs / 1000 << " s after it was asked to quit; output:\n" << run.output;
        EXPECT_EQ (run.endingSignal, 0) << run.output;
        EXPECT_EQ (run.exitCode, 1) << run.output;
        expectOnlyLines (run.output, { startsWithoutSound, "The session could not be saved in \"" + wrapperSettingsFile().getFullPathName()
                                                               + "\": File too large" });
        EXPECT_TRUE (alertShown || ! fresh) << "the failed write of the preferences was not told in the window:\n" << run.output;
        EXPECT_EQ (filesBelow (config), before);
        EXPECT_TRUE (! jackStoreRegion().exists() || jackStoreRegion().getSize() > 0)
            << "the app under the limit left JACK's store empty: " << jackStoreRegion().getFullPathName();
    }
}

// Under a file-size limit too small for JACK's store, where there is no store yet, the framework's
// look for JACK as the app starts begins one that it cannot complete. The app removes it and says
// so, and offers no JACK device in that run: the next start (without the limit) finds no store
// cut short to wait on, and makes a whole one.
TEST_F (StandaloneApp, UnderAFileSizeLimitLeavesJacksStoreAsItFoundIt)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    const auto store = jackStoreRegion().getParentDirectory();
    // As a JACK server leaves it when it ends.
    testsupport::removeFolderTree (store);
    // From a fresh HOME, whatever ran before in this process: there the app has files to write under
    // the limit (its preferences, its session), and ends with status 1; a HOME another case left
    // (an app run on JACK) may hold both just as the app would write them.
    testsupport::removeFolderTree (juce::File ("~/.config"));

    const auto run = runApp (sendSignal (SIGTERM), 0);
    ASSERT_TRUE (run.finished) << "still running " << appQuitBoundMs / 1000 << " s after it was asked to quit; output:\n" << run.output;
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("Hovrin Tarmel: JACK's store for this user (\"" + store.getFullPathName()
                                      + "\") could not be made under this start's file-size limit")) << run.output;
    EXPECT_FALSE (store.exists()) << "left behind: " << store.getFullPathName();
    EXPECT_FALSE (run.output.contains ("JUCE Assertion failure")) << run.output;

    const auto next = runApp (closeWindow);
    expectCleanRun (next, { startsWithoutSound });
    EXPECT_FALSE (next.output.contains ("BDB")) << "the next start found JACK's store broken:\n" << next.output;
    EXPECT_GT (jackStoreRegion().getSize(), 0);
}

// A JACK program under a file-size limit too small for JACK's store, where there is none, leaves
// it cut short as it ends (here the app's own JACK helper, which the limit ends at once; a start of
// an older version, killed as it waited in JACK's library, did too). The next start, a while later
// or at once (when it waits until nothing in the store has changed for a few seconds), removes it
// before anything looks for JACK, says so, and shows its window without waiting on it; its look
// then makes a whole store.
TEST_F (StandaloneApp, RemovesAStoreThatAKilledStartLeftCutShort)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    const auto store = jackStoreRegion().getParentDirectory();
    wrapperSettingsFile().deleteFile();

    for (const bool atOnce : { false, true })
    {
        SCOPED_TRACE (atOnce ? "started again at once" : "started again a while later");
        testsupport::removeFolderTree (store);

        testsupport::SpawnedProcess limited;
        ASSERT_TRUE (limited.start ({ QUARVO_JACK_HELPER_PATH, "list", "quarvo-helper", "Hovrin Tarmel" }, {},
                                    testsupport::SpawnedProcess::Lifetime::ownsItself, 0));
        // The limit ends it at its first write to the store.
        ASSERT_TRUE (limited.waitForExit (appQuitBoundMs)) << "the helper under a file-size limit of 0 was still running "
                                                           << appQuitBoundMs / 1000 << " s after its start";
        ASSERT_TRUE (jackStoreRegion().existsAsFile() && jackStoreRegion().getSize() == 0)
            << "the limited program left no empty region:\n" << limited.readOutput();

        if (! atOnce)
        {
            const auto aMinuteAgo = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);
            for (const auto& file : store.findChildFiles (juce::File::findFilesAndDirectories, false))
                ASSERT_TRUE (file.setLastModificationTime (aMinuteAgo));
            ASSERT_TRUE (store.setLastModificationTime (aMinuteAgo));
        }

        const auto next = runApp (closeWindow);
        expectCleanRun (next, { "Hovrin Tarmel: JACK's store for this user (\"" + store.getFullPathName()
                                    + "\") was left cut short",
                                startsWithoutSound });
        EXPECT_FALSE (next.output.contains ("BDB")) << "the next start waited on JACK's store:\n" << next.output;
        EXPECT_GT (jackStoreRegion().getSize(), 0);
    }
}

// A link of the user's in the place of JACK's store, to a folder of the user's holding a file of
// a region's name: JACK's library would follow it and make its store over the user's file. The
// app looks for JACK no further, says so in one line, and shows its window as soon as usual; the
// user's folder is left as it was.
TEST_F (StandaloneApp, LooksForJackNoFurtherWhereTheStoresPlaceIsALink)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    const auto store = jackStoreRegion().getParentDirectory();
    testsupport::removeFolderTree (store);
    testsupport::ScopedTempFolder temp;
    const auto users = temp / "users";
    ASSERT_TRUE (users.createDirectory());
    ASSERT_TRUE (users.getChildFile ("__db.002").replaceWithText ("a line of text"));
    ASSERT_TRUE (users.createSymbolicLink (store, false));
    wrapperSettingsFile().deleteFile();

    expectCleanRun (runApp (closeWindow), { "Hovrin Tarmel: JACK's store for this user (\"" + store.getFullPathName()
                                                + "\") is a link, which JACK's library would follow: JACK is not looked for",
                                            startsWithoutSound });
    EXPECT_EQ (filesBelow (users), (std::map<juce::String, juce::String> { { "__db.002", "a line of text" } }));
    EXPECT_TRUE (store.isSymbolicLink());
    store.deleteFile();
}

namespace
{
// A way the X server goes from under the app's start, run on the app's own server: startTheApp
// starts the app on it.
struct DisplayLoss
{
    const char* name;
    std::function<void (testsupport::PrivateXServer&, const std::function<void()>& startTheApp)> run;
    // Under a file-size limit, as `ulimit -f` sets one.
    std::optional<rlim_t> fileSizeLimit;
    // Always within the start, wherever the machine's pace puts the other points.
    bool withinTheStart;
    // Where set, the app reaches the server through a proxy that cuts its first X connection, the
    // framework's, after that many requests.
    std::optional<int> firstConnectionCutAfter = {};
};

DisplayLoss killedAfter (const char* name, int milliseconds)
{
    return { name, [milliseconds] (testsupport::PrivateXServer& server, const std::function<void()>& startTheApp)
             {
                 startTheApp();
                 juce::Thread::sleep (milliseconds);
                 server.kill();
             }, {}, false };
}

// The framework's connection cut as it opens it, where a killed server hardly ever lands: Xlib
// ends the process with exit (1) there, before the app's handling of a lost connection is in
// place. Its requests on that connection, as cutting after 1, 2, 3... of them tells: 1 to 6 are
// the X library's own as it opens the display (extension queries, the screen's graphics context,
// the resource database), 7 to 9 the framework's message window and a sync, 10 to 45 its atoms,
// then its pointer and key maps, its settings and its check for shared memory; from 62 on the
// connection is open and the app's own handling meets the loss.
DisplayLoss cutAfter (const char* name, int requests)
{
    return { name, [] (testsupport::PrivateXServer&, const std::function<void()>& startTheApp) { startTheApp(); }, {},
             true, requests };
}

// The app's own lines: under a file-size limit, JACK's library adds its store's ("BDB...").
juce::StringArray appLines (const juce::String& output)
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.isNotEmpty() && ! line.startsWith ("BDB"))
            lines.add (line);
    return lines;
}
} // namespace

// A start that loses its display ends at once in one line, without an abort or an assertion
// line, and leaves the wrapper's settings as they were: nothing of a start cut short is saved
// over them. A server gone before the app reaches it is said as one that cannot be reached, with
// status 1; one lost during the start, with the status of any lost connection (0, nothing
// unsaved). Killed once the start is over (the window made, with the session), the server's loss ends the app as
// it ends a running one, its session saved. The server is killed before the app starts, at
// moments of its start, and stopped first (the app waits on it) and then killed; and the app's
// first connection to it is cut at points of the framework's opening of it.
TEST_F (StandaloneApp, AStartThatLosesItsDisplayEndsInOneLineAndChangesNoFile)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    wrapperSettingsFile().deleteFile();
    expectCleanRun (runApp (closeWindow), { startsWithoutSound });
    auto settings = wrapperSettingsFile().loadFileAsString();
    ASSERT_TRUE (settings.contains ("filterState"));

    const DisplayLoss losses[] {
        { "killed before the start", [] (testsupport::PrivateXServer& server, const std::function<void()>& startTheApp)
          {
              server.kill();
              startTheApp();
          }, {}, true },
        killedAfter ("killed 0.3 s into the start", 300),
        killedAfter ("killed 0.6 s into the start", 600),
        killedAfter ("killed 1.2 s into the start", 1200),
        cutAfter ("cut as the X library opens the display", 1),
        cutAfter ("cut among the framework's atoms", 25),
        // After the app's look for JACK, which under the limit begins JACK's store and cannot
        // complete it: the start's way out removes it.
        { "cut as the window is made, under a file-size limit with no JACK store",
          [] (testsupport::PrivateXServer&, const std::function<void()>& startTheApp)
          {
              testsupport::removeFolderTree (jackStoreRegion().getParentDirectory());
              startTheApp();
          }, 0, true, 100 },
        { "stopped 0.8 s into the start, then killed", [] (testsupport::PrivateXServer& server, const std::function<void()>& startTheApp)
          {
              startTheApp();
              juce::Thread::sleep (800);
              server.stop();
              juce::Thread::sleep (1000);
              server.kill();
          }, {}, false },
    };

    for (const auto& loss : losses)
    {
        SCOPED_TRACE (loss.name);
        testsupport::PrivateXServer server;
        ASSERT_TRUE (server.isRunning()) << "no X server of the test's own could be started";
        std::optional<testsupport::CuttingXProxy> proxy;
        if (loss.firstConnectionCutAfter.has_value())
            proxy.emplace (server.getDisplayName(), *loss.firstConnectionCutAfter);
        ASSERT_TRUE (! proxy.has_value() || proxy->isRunning()) << "no display number for the proxy";
        const auto display = proxy.has_value() ? proxy->getDisplayName() : server.getDisplayName();

        testsupport::SpawnedProcess app;
        bool started = false;
        loss.run (server, [&]
        {
            started = app.start ({ QUARVO_APP_PATH }, { "DISPLAY=" + display },
                                 testsupport::SpawnedProcess::Lifetime::ownsItself, loss.fileSizeLimit);
        });
        ASSERT_TRUE (started);
        ASSERT_TRUE (app.waitForExit (appQuitBoundMs))
            << "still running " << appQuitBoundMs / 1000 << " s after its display had gone:\n" << app.readOutput();
        // What that start began of JACK's store, cut short, goes as on every way out of the start.
        if (loss.fileSizeLimit.has_value())
        {
            const auto store = jackStoreRegion().getParentDirectory();
            EXPECT_FALSE (store.exists()) << "left behind: " << store.getFullPathName() << "\n" << app.readOutput();
            testsupport::removeFolderTree (store);
        }

        const auto output = app.readOutput();
        const auto lines = appLines (output);
        EXPECT_EQ (app.getEndingSignal(), 0) << output;
        EXPECT_FALSE (output.contains ("JUCE Assertion failure")) << output;

        const auto unreachable = appTitle + ": the X display \"" + display + "\" cannot be reached";
        const auto lost = appTitle + ": the connection to the X display \"" + display + "\" was lost as the app started";
        if (proxy.has_value())
        {
            EXPECT_TRUE (proxy->hasCut() && lines.size() == 1 && lines[0].startsWith (lost))
                << "not ended as a start whose connection was cut:\n" << output;
        }
        if (lines.size() == 1 && (lines[0].startsWith (unreachable) || lines[0].startsWith (lost)))
        {
            EXPECT_EQ (app.getExitCode(), lines[0].startsWith (unreachable) ? 1 : 0) << output;
            EXPECT_EQ (wrapperSettingsFile().loadFileAsString(), settings);
            continue;
        }

        EXPECT_FALSE (loss.withinTheStart) << "not ended as a start that lost its display:\n" << output;
        EXPECT_EQ (app.getExitCode(), 0) << output;
        // The start over, it says that no device opened (none is chosen here), unless the server
        // went before it got as far.
        EXPECT_TRUE (lines.isEmpty() || (lines.size() == 1 && lines[0].startsWith (startsWithoutSound))) << output;
        settings = wrapperSettingsFile().loadFileAsString();
        EXPECT_TRUE (settings.contains ("filterState"));
    }
}
