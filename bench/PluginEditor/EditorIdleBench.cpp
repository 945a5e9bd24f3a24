#include "PluginEditor/PluginEditor.h"
#include "GUI/Meters/Meters.h"
#include "PluginProcessor/PluginProcessor.h"
#include "support/ComponentTree.h"
#include "support/DesktopWindows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <thread>

namespace
{
double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

double processCpuSeconds() { return cpuSeconds (CLOCK_PROCESS_CPUTIME_ID); }
double threadCpuSeconds() { return cpuSeconds (CLOCK_THREAD_CPUTIME_ID); }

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
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            state.SkipWithError ("no display: run under xvfb-run -a");
            return;
        }
        testsupport::tolerateXErrorsAsTheAppDoes();

        processor = std::make_unique<QuarvoAudioProcessor>();
        processor->getPreferences().setProperty ("scale_fac_id", 1.0);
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
        const auto cpuStart = processCpuSeconds();
        juce::MessageManager::getInstance()->runDispatchLoop();
        cpuSeconds += processCpuSeconds() - cpuStart;
        wallSeconds += (juce::Time::getMillisecondCounterHiRes() - wallStart) * 0.001;
    }

    state.counters["core%"] = 100.0 * cpuSeconds / wallSeconds;
    state.counters["opengl"] = session.editor != nullptr && session.editor->isUsingOpenGL() ? 1.0 : 0.0;
}

void EditorIdle (benchmark::State& state) { runIdle (state, true); }
void ProcessorIdle (benchmark::State& state) { runIdle (state, false); }

// Plays a sine through the processor in real time, as an audio device would: a 512-sample block
// every 10.7 ms on a thread of its own (there is no sound card under Xvfb).
struct RealTimeAudio : juce::Thread
{
    explicit RealTimeAudio (QuarvoAudioProcessor& p) : juce::Thread ("bench audio"), processor (p)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        startThread();
    }
    ~RealTimeAudio() override { stopThread (2000); }

    void run() override
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        long long position = 0;
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::microseconds ((long long) (1.0e6 * blockSize / sampleRate));

        while (! threadShouldExit())
        {
            for (int i = 0; i < blockSize; ++i, ++position)
            {
                const auto x = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) position / sampleRate);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor.processBlock (buffer, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    QuarvoAudioProcessor& processor;
};

// As the idle pair, with audio playing: every meter moves and every timer has work. "core%" is
// the whole process (audio included), "message%" the message thread alone (the editor's painting
// into its window, its timers and the processor's own timers); the editor costs the difference
// of "core%" to ProcessorPlaying.
void runPlaying (benchmark::State& state, bool withEditor)
{
    Session session (state, withEditor);
    if (! session.isOpen())
        return;

    RealTimeAudio audio (*session.processor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    double cpuSeconds = 0.0, messageSeconds = 0.0, wallSeconds = 0.0;
    for (auto _ : state)
    {
        const StopLoopAfter stop (5000);
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = processCpuSeconds();
        const auto messageStart = threadCpuSeconds();
        juce::MessageManager::getInstance()->runDispatchLoop();
        messageSeconds += threadCpuSeconds() - messageStart;
        cpuSeconds += processCpuSeconds() - cpuStart;
        wallSeconds += (juce::Time::getMillisecondCounterHiRes() - wallStart) * 0.001;
    }

    state.counters["core%"] = 100.0 * cpuSeconds / wallSeconds;
    state.counters["message%"] = 100.0 * messageSeconds / wallSeconds;
    state.counters["opengl"] = session.editor != nullptr && session.editor->isUsingOpenGL() ? 1.0 : 0.0;
}

void EditorPlaying (benchmark::State& state) { runPlaying (state, true); }
void ProcessorPlaying (benchmark::State& state) { runPlaying (state, false); }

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
BENCHMARK (EditorPlaying)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (ProcessorPlaying)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
