#include "GUI/WidthComponent/CorrelationMeter.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/PresetBrowserCover.h"

#include <cmath>

namespace
{
const juce::Colour tickColour (0xff929292);

// The Width panel's display lies under the open browser right of this fraction of the content.
constexpr float displayCoveredFraction = 0.48f;
} // namespace

CorrelationMeter::CorrelationMeter (std::function<double()> readValue)
    : value (std::move (readValue)),
      background (EmbeddedPictures::image ("Correlation_BG_png"))
{
    // Not opaque: at most scales the fitted scale picture leaves a sliver of the bounds bare, and
    // the X11 peer clears what it repaints, so an opaque display would show black there.
    setOpaque (false);
    setPaintingIsUnclipped (true);
}

CorrelationMeter::CorrelationMeter (const std::atomic<double>& atomicValue)
    : CorrelationMeter ([&atomicValue] { return atomicValue.load (std::memory_order_relaxed); })
{
}

float CorrelationMeter::dotPosition (double v, bool enabled) noexcept
{
    if (! enabled || std::isnan (v))
        return 0.5f;
    return (float) ((juce::jlimit (-1.0, 1.0, v) + 1.0) * 0.5);
}

CorrelationMeter::Geometry CorrelationMeter::geometry (int width, float scale, float t) noexcept
{
    const auto margin = (int) (4.5f * scale);
    const auto track = std::max (0, width - 2 * margin);
    const auto radius = 4.0f * scale;
    const auto centreX = (float) margin + t * (float) track;

    return { { (float) (margin + track / 2) - scale, 0.0f, 2.0f * scale, 8.0f * scale },
             { centreX - radius, 0.0f, 2.0f * radius, 2.0f * radius } };
}

CorrelationMeter::FrameView CorrelationMeter::frameView() const
{
    return { dotPosition (value != nullptr ? value() : 0.0, isEnabled()), dotColour, scaleFactor, getLocalBounds() };
}

bool CorrelationMeter::frameChanged() const
{
    return ! paintedView.has_value() || ! (frameView() == *paintedView);
}

void CorrelationMeter::paint (juce::Graphics& g)
{
    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, false);

    const auto view = frameView();
    paintedView = view;
    const auto shape = geometry (getWidth(), view.scale, view.t);

    g.setColour (tickColour);
    g.fillRect (shape.tick);
    g.setColour (view.dot);
    g.fillEllipse (shape.dot);
}

void CorrelationMeter::timerCallback()
{
    if (! isUnderOpenPresetBrowser (*this, displayCoveredFraction) && frameChanged())
        repaint();
}
