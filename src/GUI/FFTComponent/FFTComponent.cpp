#include "GUI/FFTComponent/FFTComponent.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/ImageDrawing.h"
#include "GUI/PresetBrowserCover.h"

namespace
{
// The open preset browser covers the panels from the fourth slot on and the right 21 pixels
// (at scale 1) of the third.
constexpr float wholeCoverFraction = 0.48f;
constexpr float edgeCoverFraction = 0.34f;
constexpr float coveredEdgeWidth = 21.0f;

// The opaque well picture at another size, still opaque: resampling leaves the edge pixels, whose
// footprint reaches past the picture, partly covered; they get their colour at full alpha.
juce::Image opaqueRescaled (const juce::Image& picture, int width, int height)
{
    auto scaled = rescaledOntoClear (picture, width, height, juce::Graphics::highResamplingQuality);
    if (scaled.getWidth() == picture.getWidth() && scaled.getHeight() == picture.getHeight())
        return scaled; // the picture itself

    const juce::Image::BitmapData pixels (scaled, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (auto colour = pixels.getPixelColour (x, y); colour.getAlpha() != 0xff && colour.getAlpha() != 0)
                pixels.setPixelColour (x, y, colour.withAlpha ((juce::uint8) 0xff));
    return scaled;
}
} // namespace

FFTComponent::FFTComponent (juce::AudioProcessor& audioProcessor, SampleFIFO<float>& queue, int framesPerSecond)
    : processor (audioProcessor),
      shadow (EmbeddedPictures::image ("Multi_BG_Shad_png")),
      analyser (queue, framesPerSecond),
      frames (*this, framesPerSecond >= 1 ? 1000 / framesPerSecond : 0, [this] { timerCallback(); },
              [this] (bool) { updateAnalysisEnablement(); })
{
    // The well picture, rescaled to the display's exact size, covers every pixel: a frame then
    // repaints nothing of the panel beneath.
    setOpaque (true);
    updateAnalysisEnablement();
    // Below normal: the analysis must never take time from the audio or the message thread.
    analysisThread.startThread (juce::Thread::Priority::low);
}

FFTComponent::~FFTComponent()
{
    // Before any member goes: the thread reads the analyser and the enabled flag. A stop is
    // answered within one pass, but a loaded machine may not run the low-priority thread for a
    // while: it is waited for however long that takes, as a thread killed by force aborts the
    // process.
    analysisThread.stopThread (-1);
}

void FFTComponent::updateAnalysisEnablement()
{
    // The frames run while the display is on screen (a rate below 1 runs none); the analysis
    // while it is also enabled.
    const auto active = frames.isShown() && isEnabled();
    if (analysisActive.exchange (active, std::memory_order_relaxed) != active && active)
        analysisThread.notify(); // within the frame
}

void FFTComponent::enablementChanged()
{
    updateAnalysisEnablement();
}

void FFTComponent::parentHierarchyChanged()
{
    // Placed into (or taken out of) a disabled panel.
    updateAnalysisEnablement();
}

juce::Rectangle<int> FFTComponent::frameRepaintArea() const
{
    if (isUnderOpenPresetBrowser (*this, wholeCoverFraction))
        return {};

    if (isUnderOpenPresetBrowser (*this, edgeCoverFraction))
    {
        const auto visibleWidth = juce::roundToInt (juce::jmax (0.0f, (float) getWidth() - coveredEdgeWidth * scaleFactor));
        return { 0, 0, juce::jmin (getWidth(), visibleWidth), getHeight() };
    }

    return getLocalBounds();
}

FFTComponent::FrameView FFTComponent::frameView (const SpectrumAnalyser::Magnitudes* magnitudes) const
{
    FrameView view;
    view.bounds = getLocalBounds();
    view.line = lineColour;
    view.fill = fillColour;
    if (magnitudes != nullptr)
    {
        view.sampleRate = processor.getSampleRate();
        for (size_t bin = 0; bin < view.levels.size(); ++bin)
            view.levels[bin] = SpectrumCurve::yOfMagnitude ((*magnitudes)[bin], (float) getHeight(), lineThickness);
    }
    else if (paintedView.has_value())
    {
        // A disabled display draws its last curve again.
        view.sampleRate = paintedView->sampleRate;
        view.levels = paintedView->levels;
    }
    return view;
}

bool FFTComponent::frameChanged() const
{
    if (! paintedView.has_value())
        return true;
    if (! isEnabled())
        return ! (frameView (nullptr) == *paintedView);
    const auto magnitudes = analyser.getMagnitudes();
    return ! (frameView (&magnitudes) == *paintedView);
}

void FFTComponent::timerCallback()
{
    const auto area = frameRepaintArea();
    if (! area.isEmpty() && frameChanged())
        repaint (area);
}

void FFTComponent::resized()
{
    // Resampled once per size, not per frame; a size of nothing keeps no picture.
    if (getWidth() > 0 && getHeight() > 0 && shadow.isValid())
        scaledShadow = opaqueRescaled (shadow, getWidth(), getHeight());
    else
        scaledShadow = {};
}

void FFTComponent::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    if (scaledShadow.isValid())
        g.drawImage (scaledShadow, { 0.0f, 0.0f, width, height }, juce::RectanglePlacement::centred);

    // A disabled display repeats its last curve.
    if (isEnabled())
    {
        const auto magnitudes = analyser.getMagnitudes();
        SpectrumCurve::build (curve, magnitudes, processor.getSampleRate(), width, height, lineThickness);
        paintedView = frameView (&magnitudes);
    }
    else
    {
        paintedView = frameView (nullptr);
    }

    if (curve.isEmpty())
        return;

    g.setColour (lineColour);
    g.strokePath (curve, SpectrumCurve::outline (lineThickness));
    g.setColour (fillColour);
    g.fillPath (curve);
}

// --- FFTThread ------------------------------------------------------------------------------

FFTComponent::FFTThread::FFTThread (FFTComponent& owner)
    : juce::Thread ("FFT Thread"),
      display (owner)
{
}

FFTComponent::FFTThread::~FFTThread()
{
    stopThread (-1); // never killed; the display has stopped it already
}

void FFTComponent::FFTThread::run()
{
    // Each pass is short (one 512-point transform at most), so a stop request is answered at once.
    // Off screen or disabled it sleeps until the display wakes it (or a stop request does).
    while (! threadShouldExit())
    {
        if (! display.isAnalysing())
        {
            wait (-1);
            continue;
        }
        display.analyser.runPass (true);
        wait (display.analyser.getPassPeriodMs());
    }
}
