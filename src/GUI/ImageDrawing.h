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

// A picture resampled to another size, as juce::Image::rescaled does it but onto a cleared
// picture: for a picture without alpha the framework leaves the pixels that the resampled picture
// only partly covers (its last column or row) as whatever the memory held, so the same screen
// could differ from run to run. At its own size the picture itself, sharing its pixels.
inline juce::Image rescaledOntoClear (const juce::Image& image, int width, int height, juce::Graphics::ResamplingQuality quality)
{
    if (! image.isValid() || (image.getWidth() == width && image.getHeight() == height))
        return image;

    juce::Image scaled (image.getFormat(), width, height, true);
    juce::Graphics g (scaled);
    g.setImageResamplingQuality (quality);
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) width / (float) image.getWidth(),
                                                                 (float) height / (float) image.getHeight()),
                            false);
    return scaled;
}
