#pragma once

#include <juce_graphics/juce_graphics.h>

// Draws an image one to one with its top left corner at a point, only where the graphics context
// is clipped to. The software renderer otherwise walks the whole image against the clip line by
// line, which for a large background costs more than the small repaint that asked for it.
inline void drawImageAtWithinClip (juce::Graphics& g, const juce::Image& image, juce::Point<int> topLeft)
{
    const auto area = g.getClipBounds().getIntersection (image.getBounds() + topLeft);
    if (! area.isEmpty())
        g.drawImageAt (image.getClippedImage (area - topLeft), area.getX(), area.getY());
}
