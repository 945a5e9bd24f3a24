#include "GUI/FFTComponent/FFTComponent.h"

#include "GUI/ControlWindow.h"
#include "GUI/PaintOf.h"
#include "GUI/PresetBrowserCover.h"
#include "PRM/ParameterTestProcessor.h"
#include "PluginProcessor/PluginProcessor.h"
#include "support/CapturingLogger.h"
#include "support/ThreadHold.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Type = PelboDspEffect::Type;
constexpr double rate = 48000.0;
constexpr int block = SpectrumAnalyser::fftSize;
const double coefficient = std::exp (-4.470036 / 30.0);

// A sine centred on a bin of the 512-point transform: a whole number of periods per block.
void pushSine (SampleFIFO<float>& queue, int count, int bin, float amplitude = 1.0f)
{
    std::vector<float> samples ((size_t) count);
    for (int i = 0; i < count; ++i)
        samples[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * bin * i / block);
    ASSERT_EQ (queue.push (samples.data(), count), count);
}

// A processor that only reports a sample rate.
struct RateOnly : testsupport::ParameterTestProcessor
{
    explicit RateOnly (double sampleRate) { setRateAndBufferSizeDetails (sampleRate, block); }
};

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

TEST (SpectrumAnalyserTest, OnePassTakesEveryCompleteBlockAndTransformsOnlyTheNewest)
{
    SampleFIFO<float> queue;
    SpectrumAnalyser analyser (queue, 30);
    EXPECT_EQ (analyser.getPassPeriodMs(), 33);
    EXPECT_NEAR (analyser.getAveragerCoefficient(), 0.861568, 1e-6);

    // 2000 waiting: two blocks on bin 8, the third on bin 16, then 464 samples on bin 40.
    pushSine (queue, 2 * block, 8);
    pushSine (queue, block, 16);
    pushSine (queue, 464, 40);
    EXPECT_TRUE (analyser.runPass (true));
    EXPECT_EQ (queue.getNumReady(), 464);

    // Only the third block shows, its full-scale sine at 1 once averaged in: 1 - c after one pass.
    auto magnitudes = analyser.getMagnitudes();
    EXPECT_NEAR (magnitudes[16], 1.0 - coefficient, 1e-4);
    EXPECT_NEAR (magnitudes[8], 0.0f, 1e-4f);
    EXPECT_NEAR (magnitudes[40], 0.0f, 1e-4f);

    // Without a complete block the pass only averages, which leaves the curve where it is.
    EXPECT_FALSE (analyser.runPass (true));
    EXPECT_EQ (queue.getNumReady(), 464);
    EXPECT_NEAR (analyser.getMagnitudes()[16], magnitudes[16], 1e-6f);

    // Disabled, the queue is left alone however much waits.
    pushSine (queue, 3 * block, 16);
    EXPECT_FALSE (analyser.runPass (false));
    EXPECT_EQ (queue.getNumReady(), 464 + 3 * block);
    EXPECT_NEAR (analyser.getMagnitudes()[16], magnitudes[16], 1e-6f);
}

TEST (SpectrumAnalyserTest, ASecondReaderOfOneQueueIsReportedAndNeverReads)
{
    SampleFIFO<float> queue;
    SpectrumAnalyser first (queue, 30);
    testsupport::CapturingLogger log;
    {
        SpectrumAnalyser second (queue, 30);
        EXPECT_TRUE (log.sawAssertion());
        pushSine (queue, block, 16);
        EXPECT_FALSE (second.runPass (true));
        EXPECT_EQ (queue.getNumReady(), block);
    }
    // The second one's end leaves the first one the reader.
    EXPECT_TRUE (first.runPass (true));
    EXPECT_FALSE (queue.claimReader());
}

TEST (SpectrumCurveTest, BinsAndLevelsMapOntoTheDisplay)
{
    // 48 kHz: 93.75 Hz apart; on 160 pixels the axis ends at 20 kHz, bin 214.
    const auto spacing = SpectrumCurve::binSpacing (rate);
    EXPECT_FLOAT_EQ (spacing, 93.75f);
    struct XCase
    {
        int bin;
        float x;
    };
    // Bin 218 (20437.5 Hz) lies at 160.501, so it rounds to the first pixel past the edge.
    for (const auto& c : { XCase { 1, 36 }, XCase { 16, 100 }, XCase { 213, 160 }, XCase { 214, 160 }, XCase { 217, 160 },
                           XCase { 218, 161 }, XCase { 255, 164 } })
        EXPECT_EQ (SpectrumCurve::xOfBin (c.bin, spacing, 160.0f), c.x) << "bin " << c.bin;
    EXPECT_NEAR (SpectrumCurve::normaliseFunction (20.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (SpectrumCurve::normaliseFunction (20000.0f), 1.0f, 1e-6f);

    // 0 dB at the top edge, -80 dB and below (silence too) two pixels under the bottom of 92.
    struct YCase
    {
        float magnitude, y;
    };
    for (const auto& c : { YCase { 1.0f, 0.0f }, YCase { 4.0f, 0.0f }, YCase { 0.1f, 94.0f * 0.25f }, YCase { 1e-4f, 94.0f },
                           YCase { 1e-6f, 94.0f }, YCase { 0.0f, 94.0f }, YCase { -1.0f, 94.0f } })
        EXPECT_NEAR (SpectrumCurve::yOfMagnitude (c.magnitude, 92.0f, 1.0f), c.y, 1e-3f) << c.magnitude;

    // A processor not yet prepared has no usable rate: no curve, and nothing reported.
    testsupport::CapturingLogger log;
    juce::Path curve;
    curve.addRectangle (0, 0, 10, 10);
    SpectrumAnalyser::Magnitudes magnitudes {};
    for (double unusable : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        EXPECT_FALSE (SpectrumCurve::build (curve, magnitudes, unusable, 160.0f, 92.0f, 1.0f)) << unusable;
        EXPECT_TRUE (curve.isEmpty());
    }
    EXPECT_FALSE (log.sawAssertion());

    // Otherwise the curve runs from left of the display to below its right edge.
    EXPECT_TRUE (SpectrumCurve::build (curve, magnitudes, rate, 160.0f, 92.0f, 1.0f));
    EXPECT_EQ (curve.getBounds(), (juce::Rectangle<float> (-5.0f, 92.0f, 170.0f, 5.0f)));
}

// The curve drawn as a display draws it, stroked and filled in one translucent colour.
juce::Image drawCurve (const juce::Path& curve)
{
    juce::Image canvas (juce::Image::RGB, 160, 92, true);
    juce::Graphics g (canvas);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colour (0x80e397a4));
    g.strokePath (curve, SpectrumCurve::outline (1.0f));
    g.fillPath (curve);
    return canvas;
}

TEST (SpectrumCurveTest, BinsSharingAPixelColumnDrawAsEveryBinWould)
{
    // A ragged spectrum: toward 20 kHz several bins share each column.
    SpectrumAnalyser::Magnitudes magnitudes {};
    juce::Random random (5);
    for (auto& m : magnitudes)
        m = std::pow (10.0f, -4.0f * random.nextFloat());

    juce::Path everyBin;
    everyBin.startNewSubPath (-5.0f, 92.0f);
    everyBin.lineTo (-1.0f, SpectrumCurve::yOfMagnitude (magnitudes[0], 92.0f, 1.0f));
    const auto spacing = SpectrumCurve::binSpacing (rate);
    for (int bin = 1; bin < SpectrumAnalyser::numBins; ++bin)
        everyBin.lineTo (SpectrumCurve::xOfBin (bin, spacing, 160.0f), SpectrumCurve::yOfMagnitude (magnitudes[(size_t) bin], 92.0f, 1.0f));
    everyBin.lineTo (165.0f, 97.0f);

    juce::Path curve;
    ASSERT_TRUE (SpectrumCurve::build (curve, magnitudes, rate, 160.0f, 92.0f, 1.0f));
    const auto expected = drawCurve (everyBin), drawn = drawCurve (curve);
    int largest = 0;
    for (int y = 0; y < 92; ++y)
        for (int x = 0; x < 160; ++x)
        {
            const auto a = expected.getPixelAt (x, y), b = drawn.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                  std::abs (a.getBlue() - b.getBlue()) });
        }
    EXPECT_LE (largest, 2);

    // ... with far fewer points.
    const auto points = [] (const juce::Path& path)
    {
        int n = 0;
        for (juce::Path::Iterator i (path); i.next();)
            ++n;
        return n;
    };
    EXPECT_LT (points (curve), points (everyBin) * 3 / 4);
}

class FFTComponentTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F (FFTComponentTest, SilenceAndAnUnpreparedProcessorShowOnlyTheWellAndNothingIsReported)
{
    testsupport::CapturingLogger log;
    SampleFIFO<float> queue, otherQueue;
    RateOnly prepared (rate), unprepared (0.0);
    FFTComponent display (prepared, queue, 30), notYet (unprepared, otherQueue, 30);
    for (auto* d : { &display, &notYet })
    {
        d->getAnalysisThread().stopThread (-1);
        d->setBounds (0, 0, 160, 92);
    }
    EXPECT_TRUE (samePixels (guitest::paintOf (display), guitest::paintOf (notYet)));
    EXPECT_TRUE (notYet.getCurve().isEmpty());
    EXPECT_FALSE (display.getCurve().isEmpty());
    EXPECT_GE (display.getCurve().getBounds().getY(), 92.0f);

    // A size of nothing keeps no picture and paints nothing amiss.
    display.setBounds (0, 0, 0, 0);
    display.setBounds (0, 0, 160, 0);
    guitest::paintOf (display);
    EXPECT_FALSE (log.sawAssertion()) << log.messages.joinIntoString ("\n");
}

TEST_F (FFTComponentTest, OpaqueItCoversEveryPixelOfItsBoundsAtEveryScale)
{
    // Opaque, so a frame repaints no panel beneath it: the well must then cover each pixel fully,
    // whatever size the panel's scale gives the display.
    SampleFIFO<float> queue;
    RateOnly prepared (rate);
    FFTComponent display (prepared, queue, 30);
    display.getAnalysisThread().stopThread (-1);
    EXPECT_TRUE (display.isOpaque());

    for (const auto scale : { 0.5f, 0.75f, 1.0f, 1.37f, 2.0f })
    {
        display.setBounds (0, 0, juce::roundToInt (160.0f * scale), juce::roundToInt (92.0f * scale));
        const auto painted = guitest::paintOf (display);
        int uncovered = 0;
        for (int y = 0; y < painted.getHeight(); ++y)
            for (int x = 0; x < painted.getWidth(); ++x)
                uncovered += painted.getPixelAt (x, y).getAlpha() == 0xff ? 0 : 1;
        EXPECT_EQ (uncovered, 0) << "at scale " << scale;
    }
}

TEST_F (FFTComponentTest, AFullScaleSineThroughTheProcessorReachesTheTopEdgeAtTheAveragersPace)
{
    QuarvoAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    FFTComponent display (processor, *processor.getProcessorFFTFifo (Type::Format), 30);
    display.getAnalysisThread().stopThread (-1);
    display.setBounds (0, 0, 160, 92);
    const auto silence = guitest::paintOf (display);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const auto processSine = [&]
    {
        for (int i = 0; i < block; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1500.0 * i / rate));
        processor.processBlock (buffer, midi);
    };

    // Past the processor's start-up ramps, then one new block per frame.
    for (int i = 0; i < 20; ++i)
        processSine();
    for (int frame = 1; frame <= 60; ++frame)
    {
        processSine();
        ASSERT_TRUE (display.getAnalyser().runPass (true));
        const auto expected = 1.0 - std::pow (coefficient, frame);
        ASSERT_NEAR (display.getAnalyser().getMagnitudes()[16], expected, 0.01) << "frame " << frame;
    }

    EXPECT_LT (SpectrumCurve::yOfMagnitude (display.getAnalyser().getMagnitudes()[16], 92.0f, 1.0f), 0.5f);
    const auto peak = guitest::paintOf (display);
    EXPECT_NE (peak.getPixelAt (100, 0), silence.getPixelAt (100, 0)); // bin 16 at x 100 reaches the top
    EXPECT_EQ (peak.getPixelAt (20, 40), silence.getPixelAt (20, 40));  // nothing at 50 Hz
}

// The editor content's stand-in: one panel at a given x across 982 pixels, and the browser switch.
struct OnePanelContent : juce::Component, PresetBrowserHost
{
    OnePanelContent() { addAndMakeVisible (panel); }
    bool presetWindowIsVisible() const override { return browserOpen; }

    bool browserOpen = false;
    juce::Component panel;
};

TEST_F (FFTComponentTest, TheOpenBrowserStopsTheRepaintsOfCoveredDisplaysAndClipsThoseAtItsEdge)
{
    SampleFIFO<float> queue;
    RateOnly processor (rate);
    FFTComponent display (processor, queue, 30);
    display.getAnalysisThread().stopThread (-1);
    OnePanelContent content;
    content.panel.addAndMakeVisible (display);

    struct Case
    {
        float scale;
        int panelX;
        bool open;
        juce::Rectangle<int> area;
    };
    const Case cases[] {
        { 1.0f, 344, false, { 0, 0, 160, 92 } }, // closed: everything
        { 1.0f, 20, true, { 0, 0, 160, 92 } },   // first slot: never covered
        { 1.0f, 334, true, { 0, 0, 139, 92 } },  // third slot: the browser takes the right 21 pixels
        { 1.0f, 344, true, { 0, 0, 139, 92 } },
        { 1.0f, 471, true, { 0, 0, 139, 92 } },
        { 1.0f, 472, true, {} },                 // fourth and fifth slot: nothing
        { 1.0f, 800, true, {} },
        { 2.0f, 688, true, { 0, 0, 278, 184 } },
        { 2.0f, 1000, true, {} },
    };
    for (const auto& c : cases)
    {
        content.setSize (juce::roundToInt (982 * c.scale), juce::roundToInt (520 * c.scale));
        content.panel.setBounds (c.panelX, 0, juce::roundToInt (160 * c.scale), juce::roundToInt (426 * c.scale));
        display.setBounds (0, juce::roundToInt (72 * c.scale), juce::roundToInt (160 * c.scale), juce::roundToInt (92 * c.scale));
        display.setScaleFactor (c.scale);
        content.browserOpen = c.open;
        EXPECT_EQ (display.frameRepaintArea(), c.area) << "x " << c.panelX << " at scale " << c.scale;
    }

    // A display narrower than the covered edge has nothing left to repaint.
    content.setSize (982, 520);
    content.panel.setBounds (344, 0, 160, 426);
    display.setScaleFactor (1.0f);
    display.setBounds (0, 0, 15, 92);
    EXPECT_TRUE (display.frameRepaintArea().isEmpty());
}

// That a sleeping analysis left its queue alone means something only once it had the time to take
// it: an analysing display on the same window, given samples of its own, has taken every complete
// block of them. A fixed wait may pass on a loaded machine before either thread has run at all.
bool aDisplayBesideItAnalyses (juce::AudioProcessor& processor, guitest::ControlWindow& window, int samples)
{
    SampleFIFO<float> queue;
    FFTComponent display (processor, queue, 30);
    window.add (display, { 200, 0, 160, 92 });
    pushSine (queue, samples, 16);
    return guitest::ControlWindow::waitUntil ([&queue] { return queue.getNumReady() < block; });
}

TEST_F (FFTComponentTest, ADisabledDisplayLeavesItsQueueAloneAndCatchesUpWhenEnabled)
{
    SampleFIFO<float> queue;
    RateOnly processor (rate);
    guitest::ControlWindow window;
    ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb";
    juce::Component panel;
    window.add (panel, { 0, 0, 160, 426 });
    panel.setEnabled (false);

    // Placed into a panel on screen that is already off.
    FFTComponent display (processor, queue, 30);
    panel.addAndMakeVisible (display);
    display.setBounds (0, 72, 160, 92);
    pushSine (queue, 2000, 16);
    EXPECT_TRUE (aDisplayBesideItAnalyses (processor, window, 2000));
    EXPECT_EQ (queue.getNumReady(), 2000);

    panel.setEnabled (true);
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return queue.getNumReady() == 464; }));

    // Switched off while placed.
    panel.setEnabled (false);
    pushSine (queue, 1000, 16);
    EXPECT_TRUE (aDisplayBesideItAnalyses (processor, window, 1000));
    EXPECT_EQ (queue.getNumReady(), 1464);
}

TEST_F (FFTComponentTest, OnlyOnScreenDoesItAnalyseAndItRepaintsOnlyACurveThatChanged)
{
    SampleFIFO<float> queue;
    RateOnly processor (rate);
    FFTComponent display (processor, queue, 30);
    display.setBounds (0, 0, 160, 92);
    guitest::ControlWindow window;
    ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb";

    // Off screen: no timer, and the thread sleeps with the queue untouched.
    EXPECT_FALSE (display.getFrameTicker().isRunning());
    EXPECT_FALSE (display.isAnalysing());
    pushSine (queue, 2000, 16);
    EXPECT_TRUE (aDisplayBesideItAnalyses (processor, window, 2000));
    EXPECT_EQ (queue.getNumReady(), 2000);

    // On screen it wakes at once and takes the waiting blocks.
    window.add (display, { 0, 0, 160, 92 });
    EXPECT_TRUE (display.getFrameTicker().isRunning());
    EXPECT_EQ (display.getFrameTicker().getPeriodMs(), 33);
    EXPECT_TRUE (display.isAnalysing());
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return queue.getNumReady() == 464; }));

    // Hidden with its window (a closed page, a minimised window) it stops again.
    window.content().setVisible (false);
    EXPECT_FALSE (display.getFrameTicker().isRunning());
    EXPECT_FALSE (display.isAnalysing());
    window.content().setVisible (true);
    EXPECT_TRUE (display.isAnalysing());

    // From here the test runs the passes itself: each one changes the curve until the average of
    // a steady tone has settled; the curve drawn, the same average asks for no repaint.
    display.getAnalysisThread().stopThread (-1);
    guitest::paintOf (display);
    EXPECT_FALSE (display.frameChanged());
    pushSine (queue, block, 16);
    display.getAnalyser().runPass (true);
    EXPECT_TRUE (display.frameChanged());
    guitest::paintOf (display);
    EXPECT_FALSE (display.frameChanged());

    // Silence: the average decays below the display's floor, and then nothing changes anymore.
    bool settled = false;
    for (int pass = 0; pass < 200 && ! settled; ++pass)
    {
        display.getAnalyser().runPass (true);
        if (display.frameChanged())
            guitest::paintOf (display);
        else
            settled = true;
    }
    EXPECT_TRUE (settled);
    for (int pass = 0; pass < 5; ++pass)
    {
        display.getAnalyser().runPass (true);
        EXPECT_FALSE (display.frameChanged());
    }

    // A new colour is a change; so is a switched-off module's display only by its colours.
    display.lineColour = juce::Colours::red;
    EXPECT_TRUE (display.frameChanged());
    guitest::paintOf (display);
    window.content().setEnabled (false);
    pushSine (queue, block, 16);
    display.getAnalyser().runPass (true);
    EXPECT_FALSE (display.frameChanged());
}

// Five displays bound by type to a processor that a host thread keeps playing, as the editor
// holds them.
struct FiveSpectra : juce::Component
{
    explicit FiveSpectra (QuarvoAudioProcessor& processor)
    {
        for (int t = 0; t < 5; ++t)
        {
            displays[(size_t) t] = std::make_unique<FFTComponent> (processor, *processor.getProcessorFFTFifo ((Type) t), 30);
            addAndMakeVisible (*displays[(size_t) t]);
            displays[(size_t) t]->setBounds (t * 190, 72, 160, 92);
        }
    }
    std::array<std::unique_ptr<FFTComponent>, 5> displays;
};

TEST_F (FFTComponentTest, ClosingWithFiveSpectraRunningReturnsPromptlyWithoutKillingAThread)
{
    testsupport::CapturingLogger log;
    QuarvoAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    std::atomic<bool> playing { true };
    std::atomic<int> blocks { 0 };
    std::thread host ([&]
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (playing)
        {
            for (int i = 0; i < block; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (10667));
        }
    });

    auto spectra = std::make_unique<FiveSpectra> (processor);
    guitest::ControlWindow window ({ 0, 0, 982, 520 });
    ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb";
    window.add (*spectra, { 0, 0, 982, 520 });
    std::vector<juce::Thread*> threads;
    for (auto& d : spectra->displays)
        threads.push_back (&d->getAnalysisThread());

    // Each queue has its reader, which takes every complete block while the host plays. Right
    // after a pass (one a frame) less than a block waits, for about a third of the frame, so the
    // queue is looked at often; under a loaded machine the low-priority readers may lag a while.
    const auto start = blocks.load();
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return blocks - start > 40; }));
    for (int t = 0; t < 5; ++t)
    {
        const auto* queue = processor.getProcessorFFTFifo ((Type) t);
        EXPECT_TRUE (guitest::ControlWindow::waitUntil ([queue] { return queue->getNumReady() < block; })) << t;
        EXPECT_TRUE (threads[(size_t) t]->isThreadRunning());
        EXPECT_EQ (threads[(size_t) t]->getThreadName(), "FFT Thread");
    }

    const auto closing = std::chrono::steady_clock::now();
    spectra.reset();
    const auto closeMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - closing).count();
    playing = false;
    host.join();

    RecordProperty ("closeMilliseconds", juce::String (closeMs, 2).toStdString());
    std::printf ("closing five spectra took %.2f ms\n", closeMs);
    EXPECT_FALSE (log.messages.joinIntoString ("\n").contains ("killing thread")) << log.messages.joinIntoString ("\n");
    EXPECT_FALSE (log.sawAssertion());

    // The queues are free again for the next editor.
    for (int t = 0; t < 5; ++t)
    {
        EXPECT_TRUE (processor.getProcessorFFTFifo ((Type) t)->claimReader());
        processor.getProcessorFFTFifo ((Type) t)->releaseReader();
    }
}
} // namespace

// On a loaded machine the low-priority analysis thread may not run for a while, and a thread
// killed by force aborts the process: the display waits for its thread however long it is held.
TEST_F (FFTComponentTest, DroppedWhileItsAnalysisThreadIsHeldItWaitsForTheThreadAndKillsNothing)
{
    SampleFIFO<float> queue;
    RateOnly processor (rate);
    auto display = std::make_unique<FFTComponent> (processor, queue, 30);

    EXPECT_TRUE (testsupport::dropWhileThreadIsHeld (display->getAnalysisThread(), 2500, [&] { display.reset(); }));
}
