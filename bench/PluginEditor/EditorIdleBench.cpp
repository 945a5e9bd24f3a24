#include "PluginEditor/PluginEditor.h"
#include "GUI/Meters/Meters.h"
#include "PluginProcessor/PluginProcessor.h"
#include "support/ComponentTree.h"
#include "support/CpuTime.h"
#include "support/DesktopSession.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace
{
// Ends the message loop after a while.
struct StopLoopAfter : juce::Timer
{
    explicit StopLoopAfter (int milliseconds) { startTimer (milliseconds); }
    void timerCallback() override
    {
        stopTimer();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }
};

// A processor, and its editor open on the desktop at scale 1 when asked for, past its first
// paints. Needs a display (xvfb-run -a); OpenGL as the environment sets it (QUARVO_OPENGL=0 for
// the software renderer).
struct Session
{
    Session (benchmark::State& state, bool withEditor)
    {
        if (! benchsupport::desktopIsReady (state))
            return;

        processor = benchsupport::processorAtScaleOne();
        if (withEditor)
        {
            editor = std::make_unique<QuarvoAudioProcessorEditor> (*processor);
            editor->setTopLeftPosition (20, 20);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    }

    ~Session()
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
    }

    bool isOpen() const noexcept { return processor != nullptr; }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<QuarvoAudioProcessor> processor;
    std::unique_ptr<QuarvoAudioProcessorEditor> editor;
};

// The editor with nothing to do: no audio, no pointer, only its timers (the panels' meters). The
// message loop runs as the app runs it (waiting for events, not polling) for five seconds;
// "core%" is the process's CPU time over that time (all its threads) as percent of one core.
// ProcessorIdle is the same without the editor, the processor's own share (its threads and
// timers); the editor costs the difference.
void runIdle (benchmark::State& state, bool withEditor)
{
    Session session (state, withEditor);
    if (! session.isOpen())
        return;

    double cpuSeconds = 0.0, wallSeconds = 0.0;
    for (auto _ : state)
    {
        const StopLoopAfter stop (5000);
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = benchsupport::processCpuSeconds();
        juce::MessageManager::getInstance()->runDispatchLoop();
        cpuSeconds += benchsupport::processCpuSeconds() - cpuStart;
        wallSeconds += (juce::Time::getMillisecondCounterHiRes() - wallStart) * 0.001;
    }

    state.counters["core%"] = 100.0 * cpuSeconds / wallSeconds;
    state.counters["opengl"] = session.editor != nullptr && session.editor->isUsingOpenGL() ? 1.0 : 0.0;
}

void EditorIdle (benchmark::State& state) { runIdle (state, true); }
void ProcessorIdle (benchmark::State& state) { runIdle (state, false); }

// One frame of the idle editor's work, as its timers make it: every meter asks to be redrawn (the
// panels' small meters tick at 62.5 frames a second) and the regions they changed are painted as
// the window paints them, through every buffered parent, into an image of the window (the copy to
// the screen is the X server's work and not counted). Time per frame; "core%" is that time at
// the meters' frame rate as percent of one core.
void EditorFrame (benchmark::State& state)
{
    Session session (state, true);
    if (! session.isOpen())
        return;
    auto& editor = *session.editor;

    const auto meters = testsupport::componentsOfClass<SmallMeter> (editor);

    juce::RectangleList<int> changed;
    for (auto* meter : meters)
        changed.add (editor.getLocalArea (meter, meter->getLocalBounds()));
    juce::Image window (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);

    for (auto _ : state)
    {
        for (auto* meter : meters)
            meter->timerCallback (SmallMeter::frameTimer);
        juce::Graphics g (window);
        g.reduceClipRegion (changed);
        editor.paintEntireComponent (g, true);
    }

    state.counters["meters"] = meters.size();
    state.counters["core%"] = benchmark::Counter (1.0 / (62.5 * 100.0), benchmark::Counter::kIsIterationInvariantRate
                                                                    | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (EditorIdle)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (EditorFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (ProcessorIdle)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
