#pragma once

#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/FFTComponent/SpectrumAnalyser.h"
#include "GUI/FrameClock.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <optional>

// The spectrum display of a module panel: a filled, outlined curve of the averaged spectrum of
// the module's output, over the spectrum well picture. While it is on screen and enabled, its own
// low-priority thread runs the analysis once a frame; otherwise the thread sleeps until it shows
// again. Its frames look at the curve at the same rate while it is on screen and repaint it when
// it would draw other pixels than at its last paint, except where the open preset browser covers
// it. A panel places it over its multiband editors, at (0, 72, 160, 92) of the panel at scale 1,
// and hands it its own module's queue:
// FFTComponent (processor, *processor.getProcessorFFTFifo (type), 30).
class FFTComponent : public juce::Component,
                     public Scalable
{
public:
    // The processor is asked for its sample rate at each paint; it and the queue outlive the
    // display. The display is the queue's only reader.
    FFTComponent (juce::AudioProcessor& processor, SampleFIFO<float>& queue, int framesPerSecond);
    ~FFTComponent() override;

    // A frame, with the window's refresh while the display is on screen.
    void timerCallback();
    const FrameTicker& getFrameTicker() const noexcept { return frames.getTicker(); }
    void paint (juce::Graphics&) override;
    void resized() override;
    void enablementChanged() override;
    void parentHierarchyChanged() override;

    // What the next frame repaints: everything, the part left of the open preset browser when it
    // covers the display's right edge, or nothing when it covers all of it.
    juce::Rectangle<int> frameRepaintArea() const;

    // Whether a paint now would draw other pixels than the last one did.
    bool frameChanged() const;

    // Whether the analysis runs: the display is on screen and enabled. Otherwise its thread waits
    // without a time-out until that changes.
    bool isAnalysing() const noexcept { return analysisActive.load (std::memory_order_relaxed); }

    // Set by the panel to its ring colour at alpha 0x80; grey until then.
    juce::Colour lineColour { juce::Colours::grey };
    juce::Colour fillColour { juce::Colours::grey.withAlpha ((juce::uint8) 0x80) };

    // The analysis and the thread that drives it; tests stop the thread and run passes themselves.
    SpectrumAnalyser& getAnalyser() noexcept { return analyser; }
    juce::Thread& getAnalysisThread() noexcept { return analysisThread; }

    // The curve of the last paint (empty while the sample rate is unusable).
    const juce::Path& getCurve() const noexcept { return curve; }

    class FFTThread : public juce::Thread
    {
    public:
        explicit FFTThread (FFTComponent& display);
        ~FFTThread() override;
        void run() override;

    private:
        FFTComponent& display;
    };

private:
    void updateAnalysisEnablement();

    // What a paint draws: the curve's level at each bin, its axes and its colours.
    struct FrameView
    {
        std::array<float, (size_t) SpectrumAnalyser::numBins> levels {};
        double sampleRate = 0.0;
        juce::Rectangle<int> bounds;
        juce::Colour line, fill;
        bool operator== (const FrameView& o) const noexcept
        {
            return levels == o.levels && sampleRate == o.sampleRate && bounds == o.bounds && line == o.line && fill == o.fill;
        }
    };
    FrameView frameView (const SpectrumAnalyser::Magnitudes* magnitudes) const;

    juce::AudioProcessor& processor;
    juce::Image shadow;
    juce::Image scaledShadow;
    juce::Path curve;
    float lineThickness = 1.0f;
    SpectrumAnalyser analyser;
    // Whether the display is on screen and it and all its parents are enabled, mirrored here on
    // the message thread for the analysis thread, which must not walk the component tree.
    std::atomic<bool> analysisActive { false };
    std::optional<FrameView> paintedView;
    // Before the frames, whose change of screen wakes it; the destructor has stopped it already.
    FFTThread analysisThread { *this };
    ShownFrames frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTComponent)
};
