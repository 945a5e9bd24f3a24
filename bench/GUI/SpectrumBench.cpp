#include "GUI/FFTComponent/FFTComponent.h"
#include "GUI/MultiBandComponent/MultiBandComponent.h"
#include "PluginProcessor/PluginProcessor.h"
#include "support/BenchHelpers.h"
#include "support/DisplayHelpers.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <time.h>

using namespace benchsupport;

namespace juce
{
// The message loop's own step (juce_events): waits for the next message and dispatches it, as the
// app's loop does between its messages. runDispatchLoopUntil instead polls every millisecond.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// What the five spectrum displays cost the editor: the editor's five panels at scale 1 in a
// window on the X display (OpenGL off), a host thread playing the processor in real time, and
// the message loop running the displays' timers and repaints. The counters give the CPU time of
// everything in the process except the host's audio thread, per second of wall time, in percent
// of one core; the spectra's share is the difference between the two runs. Run it under a
// display: xvfb-run -a ./build/bench/QuarvoBench --benchmark_filter=Spectra
namespace
{
constexpr double measuredSeconds = 10.0;

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec
           + (double) usage.ru_stime.tv_usec * 1e-6;
}

double clockSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

double threadCpuSeconds (juce::Thread& thread)
{
    clockid_t clock {};
    if (pthread_getcpuclockid ((pthread_t) thread.getThreadId(), &clock) != 0)
        return 0.0;
    return clockSeconds (clock);
}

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
            audioCpuSeconds = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    QuarvoAudioProcessor& processor;
    std::atomic<bool> playing { true };
    std::atomic<double> audioCpuSeconds { 0.0 };
    std::thread thread;
};

// A module panel: its face drawn one to one, as the panels draw their rescaled backgrounds, and
// on its advanced page the spectrum with the multiband editor over it.
struct Panel : juce::Component
{
    Panel (QuarvoAudioProcessor& processor, int type, bool withSpectrum)
        : face (juce::Image::RGB, 160, 426, true)
    {
        juce::Graphics g (face);
        g.setGradientFill ({ juce::Colour (0xfff4f4f4), 0, 0, juce::Colour (0xffe0e0e0), 0, 426, false });
        g.fillAll();
        setOpaque (true);
        if (! withSpectrum)
            return;

        spectrum = std::make_unique<FFTComponent> (processor, *processor.getProcessorFFTFifo ((PelboDspEffect::Type) type), 30);
        const auto& records = processor.getParameterRecords();
        const auto record = [&records] (const juce::String& id) -> const ParameterManager::ParamData&
        {
            for (const auto& r : records)
                if (r.paramID == id)
                    return r;
            return records.getReference (0);
        };
        const auto ids = MultiBandComponent::parameterIds (type, MultiBandComponent::BandValues::intensities);
        editor = std::make_unique<MultiBandComponent> (processor.getParameterManager(), record (ids[0]), record (ids[1]),
                                                       record (ids[2]), record (ids[3]), record (ids[4]));
        for (juce::Component* c : { (juce::Component*) spectrum.get(), (juce::Component*) editor.get() })
        {
            addAndMakeVisible (c);
            c->setBounds (0, 72, 160, 92);
        }
    }

    void paint (juce::Graphics& g) override { g.drawImageAt (face, 0, 0); }

    juce::Image face;
    std::unique_ptr<FFTComponent> spectrum;
    std::unique_ptr<MultiBandComponent> editor;
};

// The editor at scale 1: 982 x 520 with the five panels side by side.
struct EditorStandIn : juce::Component
{
    EditorStandIn (QuarvoAudioProcessor& processor, bool withSpectra)
    {
        setOpaque (true);
        for (int type = 0; type < 5; ++type)
        {
            panels[(size_t) type] = std::make_unique<Panel> (processor, type, withSpectra);
            addAndMakeVisible (*panels[(size_t) type]);
            panels[(size_t) type]->setBounds (20 + 190 * type, 60, 160, 426);
        }
        setSize (982, 520);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xffececec)); }

    std::array<std::unique_ptr<Panel>, 5> panels;
};

void runEditor (benchmark::State& state, bool withSpectra)
{
    juce::ScopedJuceInitialiser_GUI gui;
    if (! openDisplay())
    {
        state.SkipWithError ("needs an X display: run it under xvfb-run -a");
        return;
    }

    QuarvoAudioProcessor processor;
    PlayingHost host (processor);
    EditorStandIn editor (processor, withSpectra);
    editor.addToDesktop (0);
    editor.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000); // settled: first paints, analysis started

    for (auto _ : state)
    {
        const auto wallStart = std::chrono::steady_clock::now();
        const auto processStart = processCpuSeconds();
        const auto audioStart = host.cpuSeconds();
        const auto messageStart = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
        double analysisStart = 0.0;
        for (auto& panel : editor.panels)
            if (panel->spectrum != nullptr)
                analysisStart += threadCpuSeconds (panel->spectrum->getAnalysisThread());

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
        double analysis = -analysisStart;
        for (auto& panel : editor.panels)
            if (panel->spectrum != nullptr)
                analysis += threadCpuSeconds (panel->spectrum->getAnalysisThread());

        state.SetIterationTime (wall);
        state.counters["editor core%"] = 100.0 * ((processCpuSeconds() - processStart) - (host.cpuSeconds() - audioStart)) / wall;
        state.counters["message core%"] = 100.0 * (clockSeconds (CLOCK_THREAD_CPUTIME_ID) - messageStart) / wall;
        state.counters["analysis core%"] = 100.0 * analysis / wall;
        state.counters["audio core%"] = 100.0 * (host.cpuSeconds() - audioStart) / wall;
    }
    editor.removeFromDesktop();
}
} // namespace

// The five panels without their spectra: the editor's cost without them.
static void BM_EditorPanelsWithoutSpectra (benchmark::State& state)
{
    runEditor (state, false);
}
BENCHMARK (BM_EditorPanelsWithoutSpectra)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

// The same with the five spectra and their multiband editors running.
static void BM_EditorPanelsWithFiveSpectra (benchmark::State& state)
{
    runEditor (state, true);
}
BENCHMARK (BM_EditorPanelsWithFiveSpectra)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

// Closing the editor while the host plays: the five analysis threads stop before their displays
// go. The time is that of deleting the five panels.
static void BM_CloseFiveSpectra (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    PlayingHost host (processor);
    for (auto _ : state)
    {
        auto editor = std::make_unique<EditorStandIn> (processor, true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        const auto start = std::chrono::steady_clock::now();
        editor.reset();
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK (BM_CloseFiveSpectra)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);

// One frame of one display at scale 1: the well, then the curve of a settled programme spectrum
// rebuilt, stroked and filled, as each of the five displays paints 30 times a second.
static void BM_SpectrumPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    FFTComponent display (processor, *processor.getProcessorFFTFifo (PelboDspEffect::Type::Format), 30);
    display.getAnalysisThread().stopThread (500);
    display.setBounds (0, 0, 160, 92);

    auto& queue = *processor.getProcessorFFTFifo (PelboDspEffect::Type::Format);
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

    juce::Image canvas (juce::Image::RGB, 160, 92, true);
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        display.paint (g);
    }
}
BENCHMARK (BM_SpectrumPaint);

// One pass of one display's analysis at 48 kHz and 30 frames a second: three blocks waiting, the
// newest transformed, the average updated and handed over.
static void BM_SpectrumAnalysisPass (benchmark::State& state)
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
BENCHMARK (BM_SpectrumAnalysisPass);
