#include "GUI/InfoIcon.h"

#include "GUI/Stylesheet.h"

namespace InfoIcon
{
void draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto side = juce::jmin (area.getWidth(), area.getHeight());
    if (side <= 0.0f)
        return;

    // Proportions of the square's side: the ring leaves a margin so that at the line's height
    // the sign stands about as tall as the text beside it.
    const auto square = area.withSizeKeepingCentre (side, side);
    const auto centre = square.getCentre();
    const auto ringRadius = side * 0.29f;
    const auto ringThickness = side * 0.055f;
    const auto stemWidth = side * 0.075f;
    const auto dotRadius = side * 0.045f;

    g.setColour (Stylesheet::LABEL_COLOR);

    juce::Path ring;
    ring.addEllipse (juce::Rectangle<float> (ringRadius * 2.0f, ringRadius * 2.0f).withCentre (centre));
    g.strokePath (ring, juce::PathStrokeType (ringThickness));

    g.fillEllipse (juce::Rectangle<float> (dotRadius * 2.0f, dotRadius * 2.0f)
                       .withCentre (centre.translated (0.0f, -side * 0.135f)));

    const auto stem = juce::Rectangle<float> (stemWidth, side * 0.2f)
                          .withCentre (centre.translated (0.0f, side * 0.075f));
    g.fillRoundedRectangle (stem, stemWidth * 0.5f);
}

juce::Image render (int sizePixels)
{
    sizePixels = juce::jmax (1, sizePixels);
    juce::Image picture (juce::Image::ARGB, sizePixels, sizePixels, true);
    juce::Graphics g (picture);
    draw (g, picture.getBounds().toFloat());
    return picture;
}
} // namespace InfoIcon
