#include "PluginProcessor/PluginProcessor.h"

#include "support/DesktopWindows.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
const juce::String appTitle { "Hovrin Tarmel" };

// The wrapper keeps its settings, the processor state among them, in ~/.config.
juce::File wrapperSettingsFile()
{
    return juce::File ("~/.config").getChildFile (appTitle + ".settings");
}

std::unique_ptr<juce::PropertiesFile> openWrapperSettings()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return std::make_unique<juce::PropertiesFile> (wrapperSettingsFile(), options);
}

struct AppRun
{
    bool finished = false;
    juce::uint32 exitCode = 1;
    juce::String output;
};

// Starts the real app binary as a user does, waits for its window and closes it.
AppRun runAppAndCloseIt()
{
    AppRun run;
    testsupport::tolerateXErrorsAsTheAppDoes();
    testsupport::ForeignWindows windows;
    if (! windows.isOpen())
    {
        ADD_FAILURE() << "no connection to the X display";
        return run;
    }

    const juce::File app (QUARVO_APP_PATH);
    juce::ChildProcess process;
    if (! app.existsAsFile()
        || ! process.start (juce::StringArray { app.getFullPathName() },
                            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << app.getFullPathName();
        return run;
    }

    unsigned long window = 0;
    for (int waited = 0; waited < 30000 && window == 0 && process.isRunning(); waited += 100)
    {
        juce::Thread::sleep (100);
        window = windows.findViewableWindow (appTitle);
    }

    if (window == 0)
    {
        process.kill();
        ADD_FAILURE() << "no window titled \"" << appTitle << "\" appeared; output:\n" << process.readAllProcessOutput();
        return run;
    }

    // A close that reaches the window before the app listens for it is lost, as it would be with
    // a real window manager; like an impatient user, ask again until the app has gone.
    for (int attempt = 0; attempt < 30 && ! run.finished; ++attempt)
    {
        windows.askToClose (window);
        run.finished = process.waitForProcessToFinish (1000);
    }
    if (! run.finished)
        process.kill();
    run.output = process.readAllProcessOutput();
    run.exitCode = process.getExitCode();
    return run;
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

void expectCleanRun (const AppRun& run)
{
    ASSERT_TRUE (run.finished) << "still running after its window was closed; output:\n" << run.output;
    EXPECT_EQ (run.exitCode, 0u) << run.output;
    EXPECT_FALSE (run.output.contains ("JUCE Assertion failure")) << run.output;
}

} // namespace

// The app comes up without a sound card, shows its window, and quits cleanly when the window is
// closed, saving its state; preset names that are not UTF-8 in its preset tree are passed over and
// the default preset beside them still loads. Started again, it restores the state the wrapper
// kept: what it saves on the way out then is that state, not the defaults. (One test: two copies
// of the app on one display could not tell their windows apart.)
TEST (StandaloneApp, StartsQuitsCleanlyAndRestoresItsLastSession)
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

    expectCleanRun (runAppAndCloseIt());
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

    expectCleanRun (runAppAndCloseIt());

    juce::MemoryBlock saved;
    ASSERT_TRUE (saved.fromBase64Encoding (openWrapperSettings()->getValue ("filterState")));
    const auto state = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    EXPECT_EQ (state[QuarvoAudioProcessor::processorOrderId], juce::var (juce::Array<juce::var> { 4, 3, 2, 1, 0 }));

    bool sawMix = false;
    for (const auto& child : state)
    {
        if (child["id"].toString() == "dirt_mix")
        {
            sawMix = true;
            EXPECT_FLOAT_EQ ((float) child["value"], 37.0f);
        }
    }
    EXPECT_TRUE (sawMix);
}
