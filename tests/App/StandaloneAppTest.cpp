#include "PluginProcessor/PluginProcessor.h"

#include "support/DesktopWindows.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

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

void expectCleanRun (const AppRun& run)
{
    ASSERT_TRUE (run.finished) << "still running after its window was closed; output:\n" << run.output;
    EXPECT_EQ (run.exitCode, 0u) << run.output;
    EXPECT_FALSE (run.output.contains ("JUCE Assertion failure")) << run.output;
}

} // namespace

// The app comes up without a sound card, shows its window, and quits cleanly when the window is
// closed, saving its state. Started again, it restores the state the wrapper kept: what it saves
// on the way out then is that state, not the defaults. (One test: two copies of the app on one
// display could not tell their windows apart.)
TEST (StandaloneApp, StartsQuitsCleanlyAndRestoresItsLastSession)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    wrapperSettingsFile().deleteFile();

    expectCleanRun (runAppAndCloseIt());
    EXPECT_TRUE (wrapperSettingsFile().loadFileAsString().contains ("filterState"));
    EXPECT_TRUE (juce::File ("~/.config/Vorlix Audio/Tarmel/Presets").isDirectory());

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
