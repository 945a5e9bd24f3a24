#include "support/DesktopWindows.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
const juce::String appTitle { "Hovrin Tarmel" };
} // namespace

// The real app binary, started as a user starts it: it comes up without a sound card, shows its
// window, and quits cleanly when the window is closed.
TEST (StandaloneApp, StartsShowsItsWindowAndQuitsCleanlyWhenClosed)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the app needs an X display (the test command starts one)";

    juce::ScopedJuceInitialiser_GUI gui;
    testsupport::tolerateXErrorsAsTheAppDoes();
    testsupport::ForeignWindows windows;
    ASSERT_TRUE (windows.isOpen());

    const juce::File app (QUARVO_APP_PATH);
    ASSERT_TRUE (app.existsAsFile()) << app.getFullPathName();

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { app.getFullPathName() },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));

    unsigned long window = 0;
    for (int waited = 0; waited < 30000 && window == 0 && process.isRunning(); waited += 100)
    {
        juce::Thread::sleep (100);
        window = windows.findViewableWindow (appTitle);
    }

    if (window == 0)
    {
        process.kill();
        FAIL() << "no window titled \"" << appTitle << "\" appeared; output:\n" << process.readAllProcessOutput();
    }

    // A close that reaches the window before the app listens for it is lost, as it would be with
    // a real window manager; like an impatient user, ask again until the app has gone.
    bool finished = false;
    for (int attempt = 0; attempt < 30 && ! finished; ++attempt)
    {
        windows.askToClose (window);
        finished = process.waitForProcessToFinish (1000);
    }
    if (! finished)
        process.kill();
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (finished) << "still running after its window was closed; output:\n" << output;
    EXPECT_EQ (process.getExitCode(), 0u) << output;
    EXPECT_FALSE (output.contains ("JUCE Assertion failure")) << output;

    // Closing the window saved the processor state on the way out (the wrapper keeps its settings
    // in ~/.config), and the processor made its data folders when it was built.
    EXPECT_TRUE (juce::File ("~/.config").getChildFile (appTitle + ".settings").loadFileAsString().contains ("filterState"));
    EXPECT_TRUE (juce::File ("~/.config/Vorlix Audio/Tarmel/Presets").isDirectory());
}
