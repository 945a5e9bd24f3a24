#include "PRM/FileWatcherThread.h"
#include "PRM/Preferences.h"
#include "PRM/PresetManager.h"
#include "PRM/StateTestProcessor.h"
#include "support/CpuTime.h"
#include "support/DesktopWindows.h"
#include "support/SpawnedProcess.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>
#include <unistd.h>

namespace
{
// A library of `count` presets, 100 to a category, made once per size and kept for the run. The
// watcher never reads a preset's content, so one byte stands for it.
juce::File libraryOf (int count)
{
    struct Made : std::map<int, juce::File>
    {
        ~Made()
        {
            for (auto& entry : *this)
                entry.second.deleteRecursively();
        }
    };

    static Made made;
    auto& root = made[count];

    if (root == juce::File())
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("quarvo-bench-library-" + juce::String (count) + "-" + juce::String (::getpid()));
        root.deleteRecursively();
        root.getChildFile ("User").createDirectory();

        for (int i = 0; i < count; ++i)
        {
            auto file = root.getChildFile ("Cat" + juce::String (i / 100)).getChildFile ("P" + juce::String (i) + ".kqp");
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("x");
        }
    }

    return root;
}

// The file watcher with a library of range(0) presets, past its first scan, left alone: "core%"
// is the process's CPU time over five seconds (the main thread sleeps, so it is the watcher's
// thread: the library's watch and the preferences' poll) as percent of one core.
void PresetWatcherAtRest (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const auto root = libraryOf (count);
    const juce::ScopedJuceInitialiser_GUI gui;
    testsupport::StateTestProcessor processor;
    FileWatcherThread thread;
    const auto settings = root.getSiblingFile ("bench-settings-" + juce::String (::getpid()) + ".pref");
    Preferences preferences (settings.getFullPathName(), &thread);
    PresetManager presets (processor, processor.apvts(), preferences, root, ".kqp", &thread);
    thread.startThread (juce::Thread::Priority::low);

    for (int waited = 0; waited < 120000 && presets.getPresetsInCategory (PresetManager::AllCat).size() < count; waited += 10)
        juce::Thread::sleep (10);

    juce::Thread::sleep (2500); // past the first slices of both clients

    double cpuSeconds = 0.0, wallSeconds = 0.0;
    for (auto _ : state)
    {
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = benchsupport::processCpuSeconds();
        juce::Thread::sleep (5000);
        cpuSeconds += benchsupport::processCpuSeconds() - cpuStart;
        wallSeconds += (juce::Time::getMillisecondCounterHiRes() - wallStart) * 0.001;
    }

    state.counters["presets"] = (double) presets.getPresetsInCategory (PresetManager::AllCat).size();
    state.counters["core%"] = 100.0 * cpuSeconds / wallSeconds;

    thread.stop();
    settings.deleteFile();
}

// The list of every preset of a library of range(0) presets, as the browser's "All" and the
// favourites ask for it whenever the library changes.
void PresetLibraryListsAll (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const auto root = libraryOf (count);
    const juce::ScopedJuceInitialiser_GUI gui;
    testsupport::StateTestProcessor processor;
    const auto settings = root.getSiblingFile ("bench-settings-" + juce::String (::getpid()) + ".pref");
    Preferences preferences (settings.getFullPathName(), nullptr);
    PresetManager presets (processor, processor.apvts(), preferences, root, ".kqp", nullptr);

    for (auto _ : state)
        benchmark::DoNotOptimize (presets.getPresetsInCategory (PresetManager::AllCat).size());

    settings.deleteFile();
}

// Starts the real app with a fresh HOME whose preset folder holds range(0) presets and, when
// range(1) is 1, a category that is a link to /usr, or 2, one that reaches / through
// /proc/self/root; "seconds" is the wall time from the start until its window is on the screen
// (wall time: look at the machine's load beside it). Needs a display (xvfb-run -a).
void AppWindowAppears (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    testsupport::tolerateXErrorsAsTheAppDoes();
    testsupport::ForeignWindows windows;

    if (! windows.isOpen())
    {
        state.SkipWithError ("no display: run under xvfb-run -a");
        return;
    }

    const int count = (int) state.range (0);
    const auto home = juce::File::createTempFile ("quarvo-bench-app-home");
    const auto presets = home.getChildFile (".config/Vorlix Audio/Tarmel/Presets");
    presets.getParentDirectory().createDirectory();

    if (count > 0)
        libraryOf (count).copyDirectoryTo (presets);

    presets.getChildFile ("User").createDirectory();

    if (state.range (1) == 1)
        juce::File::createSymbolicLink (presets.getChildFile ("Everything"), "/usr", true);
    else if (state.range (1) == 2)
        juce::File::createSymbolicLink (presets.getChildFile ("Root"), "/proc/self/root", true);

    double seconds = 0.0;
    bool appeared = true;

    for (auto _ : state)
    {
        testsupport::SpawnedProcess app;
        const auto start = juce::Time::getMillisecondCounterHiRes();

        if (! app.start ({ QUARVO_APP_PATH }, { "HOME=" + home.getFullPathName(), "QUARVO_OPENGL=0" }))
        {
            state.SkipWithError ("cannot start the app");
            break;
        }

        unsigned long window = 0;

        while (window == 0 && app.isRunning() && juce::Time::getMillisecondCounterHiRes() - start < 120000.0)
        {
            juce::Thread::sleep (5);
            window = windows.findViewableWindow ("Hovrin Tarmel", app.getId());
        }

        seconds += (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
        appeared = appeared && window != 0;
        app.stop();
    }

    state.counters["seconds"] = seconds / (double) state.iterations();
    state.counters["appeared"] = appeared ? 1.0 : 0.0;
    home.deleteRecursively (false);
}
} // namespace

BENCHMARK (PresetWatcherAtRest)->Arg (0)->Arg (5000)->Arg (20000)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (PresetLibraryListsAll)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK (AppWindowAppears)
    ->Args ({ 0, 0 })
    ->Args ({ 20000, 0 })
    ->Args ({ 0, 1 })
    ->Args ({ 0, 2 })
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
