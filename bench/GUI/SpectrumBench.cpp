#include "GUI/FFTComponent/FFTComponent.h"
#include "GUI/MultiBandComponent/MultiBandComponent.h"
#include "PluginEditor/PluginEditor.h"
#include "PluginProcessor/ParameterTable.h"
#include "PluginProcessor/PluginProcessor.h"
#include "support/BenchHelpers.h"
#include "support/CpuTime.h"
#include "support/DesktopSession.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace benchsupport;

namespace juce
{
// The message loop's own step (juce_events): waits for the next message and dispatches it, as the
// app's loop does between its messages. runDispatchLoopUntil instead polls every millisecond.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// What the five spectrum displays cost the editor: the editor at scale 1 in a window on the X
// display (OpenGL off), a host thread playing the processor in real time, and the message loop
// running the editor's and the displays' timers and repaints. The counters give the CPU time of
// everything in the process except the host's audio thread ("editor core%"), of the message
// thread and of the five analysis threads, per second of wall time, in percent of one core; the
// spectra's share is the difference between the two runs. Run it under a display:
// xvfb-run -a ./build/bench/QuarvoBench --benchmark_filter=Spectra
namespace
{
constexpr double measuredSeconds = 10.0;

// A host playing the processor: one 512-sample stereo block every 512 samples of real time.
class PlayingHost
{
public:
    explicit PlayingHost (QuarvoAudioProcessor& p) : processor (p)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { play(); });
    }

    ~PlayingHost()
    {
        playing = false;
        thread.join();
    }

    double cpuSeconds() const { return audioCpuSeconds.load(); }

private:
    void play()
    {
        StereoBlock source;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::microseconds ((long long) (1e6 * blockSize / sampleRate));
        auto next = std::chrono::steady_clock::now();
        while (playing)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, (float) source.buffer.getSample (c, i));
            processor.processBlock (buffer, midi);
            audioCpuSeconds = benchsupport::clockSeconds (CLOCK_THREAD_CPUTIME_ID);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    QuarvoAudioProcessor& processor;
    std::atomic<bool> playing { true };
    std::atomic<double> audioCpuSeconds { 0.0 };
    std::thread thread;
};

// The editor's five spectra: the ones its panels own, and for a panel without one of its own yet
// (the plain panel) a stand-in display with a band editor over it, placed as the panels place
// theirs, at (0, 72, 160, 92). A module's queue has one reader, so the panels' own are the ones
// to measure.
struct FiveSpectra
{
    FiveSpectra (QuarvoAudioProcessor& processor, QuarvoEditorComponent& content)
    {
        for (int type = 0; type < 5; ++type)
        {
            auto& panel = content.getPanel ((PelboDspEffect::Type) type);
            if (auto* own = spectrumIn (panel))
            {
                displays.push_back (own);
                continue;
            }

            auto& spectrum = *standIns.emplace_back (
                std::make_unique<FFTComponent> (processor, *processor.getProcessorFFTFifo ((PelboDspEffect::Type) type), 30));
            const auto ids = MultiBandComponent::parameterIds (type, MultiBandComponent::BandValues::intensities);
            const auto record = [&processor] (const juce::String& id) -> const auto& { return processor.getParameterRecord (id); };
            auto& editor = *standInEditors.emplace_back (std::make_unique<MultiBandComponent> (
                processor.getParameterManager(), record (ids[0]), record (ids[1]), record (ids[2]), record (ids[3]), record (ids[4])));
            for (juce::Component* c : { (juce::Component*) &spectrum, (juce::Component*) &editor })
            {
                panel.addAndMakeVisible (c);
                c->setBounds (0, 72, 160, 92);
            }
            displays.push_back (&spectrum);
        }
    }

    ~FiveSpectra()
    {
        // The stand-ins leave their panels before they go.
        for (auto& c : standIns)
            if (auto* parent = c->getParentComponent())
                parent->removeChildComponent (c.get());
        for (auto& c : standInEditors)
            if (auto* parent = c->getParentComponent())
                parent->removeChildComponent (c.get());
    }

    static FFTComponent* spectrumIn (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* display = dynamic_cast<FFTComponent*> (child))
                return display;
            if (auto* display = spectrumIn (*child))
                return display;
        }
        return nullptr;
    }

    // The editor as it would be without spectra: none analyses, repaints or shows.
    void switchOff()
    {
        for (auto* display : displays)
        {
            display->getAnalysisThread().stopThread (-1);
            display->setVisible (false);
        }
    }

    double analysisCpuSeconds()
    {
        double seconds = 0.0;
        for (auto* display : displays)
            seconds += benchsupport::threadCpuSeconds (display->getAnalysisThread());
        return seconds;
    }

    std::vector<FFTComponent*> displays;
    std::vector<std::unique_ptr<FFTComponent>> standIns;
    std::vector<std::unique_ptr<MultiBandComponent>> standInEditors;
};

// The processor, played by a host, and its editor open on the desktop at scale 1 with OpenGL off
// and every panel on its advanced page, with or without the five spectra. Needs a display
// (xvfb-run -a).
struct PlayingSession
{
    PlayingSession (benchmark::State& state, bool withSpectra, bool playing = true)
    {
        if (! benchsupport::desktopIsReady (state))
            return;

        processor = benchsupport::processorAtScaleOne();
        // The panels' advanced pages, where the spectra are.
        for (int type = 0; type < 5; ++type)
            processor->getParameterManager().setValue (ParameterTable::moduleParameterId (type, "_advanced"), 1.0f, true);
        if (playing)
            host = std::make_unique<PlayingHost> (*processor);
        else
            processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        editor = std::make_unique<QuarvoAudioProcessorEditor> (*processor, false);
        spectra = std::make_unique<FiveSpectra> (*processor, editor->getContent());
        if (! withSpectra)
            spectra->switchOff();
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000); // past the first paints
    }

    ~PlayingSession()
    {
        spectra.reset();
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        host.reset();
    }

    bool isOpen() const noexcept { return processor != nullptr; }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<QuarvoAudioProcessor> processor;
    std::unique_ptr<PlayingHost> host;
    std::unique_ptr<QuarvoAudioProcessorEditor> editor;
    std::unique_ptr<FiveSpectra> spectra;
};

void runEditor (benchmark::State& state, bool withSpectra)
{
    PlayingSession session (state, withSpectra);
    if (! session.isOpen())
        return;
    auto& host = *session.host;

    for (auto _ : state)
    {
        const auto wallStart = std::chrono::steady_clock::now();
        const auto processStart = benchsupport::processCpuSeconds();
        const auto audioStart = host.cpuSeconds();
        const auto messageStart = benchsupport::clockSeconds (CLOCK_THREAD_CPUTIME_ID);
        const auto analysisStart = session.spectra->analysisCpuSeconds();

        // A message at least every 100 ms, so the loop looks at the clock even if nothing else runs.
        struct Heartbeat : juce::Timer
        {
            Heartbeat() { startTimer (100); }
            void timerCallback() override {}
        } heartbeat;
        const auto end = wallStart + std::chrono::duration<double> (measuredSeconds);
        while (std::chrono::steady_clock::now() < end)
            juce::dispatchNextMessageOnSystemQueue (false);

        const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        const auto analysis = session.spectra->analysisCpuSeconds() - analysisStart;

        state.SetIterationTime (wall);
        state.counters["editor core%"] = 100.0 * ((benchsupport::processCpuSeconds() - processStart) - (host.cpuSeconds() - audioStart)) / wall;
        state.counters["message core%"] = 100.0 * (benchsupport::clockSeconds (CLOCK_THREAD_CPUTIME_ID) - messageStart) / wall;
        state.counters["analysis core%"] = 100.0 * analysis / wall;
        state.counters["audio core%"] = 100.0 * (host.cpuSeconds() - audioStart) / wall;
    }
}
} // namespace

// The editor while the processor plays, its spectra switched off.
static void EditorWithoutSpectra (benchmark::State& state)
{
    runEditor (state, false);
}
BENCHMARK (EditorWithoutSpectra)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

// The same with the five spectra running in the panels.
static void EditorWithFiveSpectra (benchmark::State& state)
{
    runEditor (state, true);
}
BENCHMARK (EditorWithFiveSpectra)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

// Closing the editor with its five spectra while the host plays: the analysis threads stop before
// their displays go.
static void CloseFiveSpectra (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    PlayingHost host (processor);
    for (auto _ : state)
    {
        auto editor = std::make_unique<QuarvoAudioProcessorEditor> (processor, false);
        auto spectra = std::make_unique<FiveSpectra> (processor, editor->getContent());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        const auto start = std::chrono::steady_clock::now();
        spectra.reset();
        editor.reset();
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK (CloseFiveSpectra)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);

// Fills a display's average with a settled spectrum of programme-like noise (the thread stopped,
// so the analysis runs here).
static void settleOnProgramme (FFTComponent& display, SampleFIFO<float>& queue)
{
    display.getAnalysisThread().stopThread (-1);
    juce::Random random (3);
    float low = 0.0f;
    std::array<float, blockSize> samples {};
    for (int frame = 0; frame < 60; ++frame)
    {
        for (auto& s : samples)
        {
            const auto white = random.nextFloat() * 2.0f - 1.0f;
            low += 0.02f * (white - low);
            s = 0.6f * low + 0.01f * white;
        }
        queue.push (samples.data(), blockSize);
        display.getAnalyser().runPass (true);
    }
}

// One frame of the five spectra in the editor: each display's frame timer asks for its repaint,
// and the regions they changed are painted as the window paints them, through the buffered
// panels (the panel's background and the multiband editor included), into an image of the
// window; the copy to the screen is the X server's work and not counted. Argument 0: a settled
// programme-like spectrum; 1: the host's block (a tone in broadband noise) through the processor,
// a more ragged curve. Time per frame; "core%" is that time at 30 frames a second as percent of
// one core.
static void EditorSpectraFrame (benchmark::State& state)
{
    PlayingSession session (state, true, false);
    if (! session.isOpen())
        return;
    auto& editor = *session.editor;

    juce::RectangleList<int> changed;
    for (int type = 0; type < 5; ++type)
    {
        auto& display = *session.spectra->displays[(size_t) type];
        if (state.range (0) == 0)
            settleOnProgramme (display, *session.processor->getProcessorFFTFifo ((PelboDspEffect::Type) type));
        else
            display.getAnalysisThread().stopThread (-1);
        changed.add (editor.getLocalArea (&display, display.getLocalBounds()));
    }
    if (state.range (0) == 1)
    {
        // The host's block through the processor: a tone in broadband noise at every module.
        auto& processor = *session.processor;
        processor.prepareToPlay (sampleRate, blockSize);
        StereoBlock source;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int frame = 0; frame < 60; ++frame)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, (float) source.buffer.getSample (c, i));
            processor.processBlock (buffer, midi);
            for (auto* display : session.spectra->displays)
                display->getAnalyser().runPass (true);
        }
    }
    juce::Image window (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    for (auto _ : state)
    {
        for (auto* display : session.spectra->displays)
            display->timerCallback();
        juce::Graphics g (window);
        g.reduceClipRegion (changed);
        editor.paintEntireComponent (g, true);
    }
    int curves = 0;
    for (auto* display : session.spectra->displays)
        curves += display->getCurve().isEmpty() ? 0 : 1;
    state.counters["curves drawn"] = curves;
    state.counters["core%"] = benchmark::Counter (1.0 / (30.0 * 100.0), benchmark::Counter::kIsIterationInvariantRate
                                                                   | benchmark::Counter::kInvert);
}
BENCHMARK (EditorSpectraFrame)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// One frame of one display at scale 1: the well, then the curve of a settled programme spectrum
// rebuilt, stroked and filled, as each of the five displays paints 30 times a second.
static void SpectrumPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    FFTComponent display (processor, *processor.getProcessorFFTFifo (PelboDspEffect::Type::Format), 30);
    display.setBounds (0, 0, 160, 92);

    settleOnProgramme (display, *processor.getProcessorFFTFifo (PelboDspEffect::Type::Format));

    juce::Image canvas (juce::Image::RGB, 160, 92, true);
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        display.paint (g);
    }
}
BENCHMARK (SpectrumPaint);

// One pass of one display's analysis at 48 kHz and 30 frames a second: three blocks waiting, the
// newest transformed, the average updated and handed over.
static void SpectrumAnalysisPass (benchmark::State& state)
{
    SampleFIFO<float> queue;
    SpectrumAnalyser analyser (queue, 30);
    StereoBlock source;
    std::array<float, 3 * blockSize> samples {};
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) source.buffer.getSample (0, (int) i % blockSize);

    for (auto _ : state)
    {
        queue.push (samples.data(), (int) samples.size());
        benchmark::DoNotOptimize (analyser.runPass (true));
    }
}
BENCHMARK (SpectrumAnalysisPass);
