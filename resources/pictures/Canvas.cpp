/*
 * Draws pictures into an image through a Graphics whose transform scales drawing units to pixels
 * by pixelsPerUnit. Shadows are made in pixel space: the shape, or everything outside it, is
 * filled white into a single-channel mask, blurred by three box-blur passes that approximate a
 * Gaussian, and drawn back with fillMask, which undoes the scale so the mask lands pixel for
 * pixel. The free functions (font, text, stroke, circle, shadowShiftAt) draw on any Graphics.
 */
#include "Canvas.h"

#include "GUI/Stylesheet.h"

#include <cmath>
#include <vector>

namespace pictures
{
namespace
{
// Box radii of three box blurs whose succession approximates a Gaussian of deviation sigma.
std::array<int, 3> boxRadiiForGaussian (float sigma)
{
    constexpr int passes = 3;
    // Traced for sigma 2: ideal is sqrt(17) = 4.12, lower becomes odd 3, upper 5, lowerCount =
    // round(-24 / -16) = 2, giving radii {1, 1, 2}; sigma 0 gives lowerCount 3 and radii {0, 0,
    // 0}.
    const auto ideal = std::sqrt (12.0f * sigma * sigma / passes + 1.0f);
    auto lower = (int) std::floor (ideal);
    if (lower % 2 == 0)
        --lower;
    const auto upper = lower + 2;
    const auto lowerCount = (int) std::lround ((12.0f * sigma * sigma - (float) (passes * lower * lower)
                                                - (float) (4 * passes * lower) - (float) (3 * passes))
                                               / (float) (-4 * lower - 4));

    std::array<int, 3> radii {};
    for (int i = 0; i < passes; ++i)
        radii[(size_t) i] = ((i < lowerCount ? lower : upper) - 1) / 2;
    return radii;
}

// One box blur along lines of a float field; values beyond the ends repeat the end values.
void boxBlurLines (const float* source, float* target, int lineCount, int lineLength, int lineStride,
                   int itemStride, int radius)
{
    // A zero radius still copies, so the horizontal then vertical pass pair always ends with the
    // result back in the field.
    if (radius <= 0)
    {
        for (int line = 0; line < lineCount; ++line)
            for (int i = 0; i < lineLength; ++i)
                target[line * lineStride + i * itemStride] = source[line * lineStride + i * itemStride];
        return;
    }

    // Keeps a running sum over the 2r+1 window: each step adds the entering value and drops the
    // leaving one. For radius 1 on {0, 3, 6} the outputs are 1, 3, 5.
    const auto scale = 1.0f / (float) (2 * radius + 1);
    for (int line = 0; line < lineCount; ++line)
    {
        const auto* in = source + line * lineStride;
        auto* out = target + line * lineStride;
        // Clamped reads repeat the end values, and itemStride lets the same loop walk rows (stride
        // 1) or columns (stride width).
        const auto at = [&] (int i) { return in[juce::jlimit (0, lineLength - 1, i) * itemStride]; };

        float sum = 0.0f;
        for (int i = -radius; i <= radius; ++i)
            sum += at (i);

        for (int i = 0; i < lineLength; ++i)
        {
            out[i * itemStride] = sum * scale;
            sum += at (i + radius + 1) - at (i - radius);
        }
    }
}

void gaussianBlur (std::vector<float>& field, int width, int height, float sigma)
{
    std::vector<float> scratch (field.size());
    for (auto radius : boxRadiiForGaussian (sigma))
    {
        // Horizontal into scratch, then vertical back into field, once per radius: six passes in
        // all.
        boxBlurLines (field.data(), scratch.data(), height, width, width, 1, radius);
        boxBlurLines (scratch.data(), field.data(), width, height, 1, width, radius);
    }
}

// Blurs a single-channel mask in place.
void blurMask (juce::Image& mask, float sigmaPixels)
{
    const auto width = mask.getWidth();
    const auto height = mask.getHeight();
    std::vector<float> field ((size_t) (width * height));

    {
        // The braces end this read access before the write access below is taken on the same
        // image.
        const juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                field[(size_t) (y * width + x)] = (float) *pixels.getPixelPointer (x, y);
    }

    gaussianBlur (field, width, height, sigmaPixels);

    const juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *pixels.getPixelPointer (x, y) = (juce::uint8) juce::jlimit (0, 255, (int) std::lround (field[(size_t) (y * width + x)]));
}

// Used both as the canvas transform and to bring shadow paths into pixels, so masks are built at
// pixel resolution.
const juce::AffineTransform toPixels = juce::AffineTransform::scale (pixelsPerUnit);
} // namespace

Canvas::Canvas (int widthPixels, int heightPixels, bool opaque)
    : picture (opaque ? juce::Image::RGB : juce::Image::ARGB, widthPixels, heightPixels, true),
      graphics (picture)
{
    graphics.addTransform (toPixels);
    graphics.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
}

void Canvas::dropShadow (const juce::Path& shape, juce::Colour colour, float spread, juce::Point<float> offset)
{
    auto outline = shape;
    // The offset is in units and is applied before scaling.
    outline.applyTransform (juce::AffineTransform::translation (offset).followedBy (toPixels));

    const auto sigma = spread * pixelsPerUnit;
    // The bounds grow by 3 sigma plus 2 pixels to hold the blur's tail (14 pixels a side for sigma
    // 4), then are clipped to the picture; under 3 pixels either way nothing is drawn.
    const auto area = outline.getBounds().expanded (3.0f * sigma + 2.0f).getSmallestIntegerContainer()
                          .getIntersection (picture.getBounds());
    if (area.getWidth() < 3 || area.getHeight() < 3)
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        mg.fillPath (outline, juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
    }
    blurMask (mask, sigma);
    fillMask (mask, area.getPosition(), colour, nullptr);
}

void Canvas::innerShadow (const juce::Path& recess, juce::Colour colour, float spread, juce::Point<float> offset)
{
    auto outline = recess;
    outline.applyTransform (toPixels);

    const auto sigma = spread * pixelsPerUnit;
    // Only the recess plus 2 pixels is needed, since fillMask clips the result to the recess.
    const auto area = outline.getBounds().expanded (2.0f).getSmallestIntegerContainer()
                          .getIntersection (picture.getBounds());
    if (area.getWidth() < 3 || area.getHeight() < 3)
        return;

    // Everything outside the recess, moved by offset, over a margin wide enough for the blur.
    const auto margin = (int) std::ceil (3.0f * sigma + std::abs (offset.x) * pixelsPerUnit + std::abs (offset.y) * pixelsPerUnit) + 2;
    const auto field = area.expanded (margin);

    juce::Path outside;
    outside.addRectangle (field.toFloat().expanded (4.0f));
    outside.addPath (outline, juce::AffineTransform::translation (offset * pixelsPerUnit));
    // Even-odd filling of the oversized rectangle plus the shifted outline leaves everything
    // except the moved recess white.
    outside.setUsingNonZeroWinding (false);

    juce::Image mask (juce::Image::SingleChannel, field.getWidth(), field.getHeight(), true);
    {
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        mg.fillPath (outside, juce::AffineTransform::translation ((float) -field.getX(), (float) -field.getY()));
    }
    blurMask (mask, sigma);
    fillMask (mask, field.getPosition(), colour, &recess);
}

void Canvas::fillMask (const juce::Image& mask, juce::Point<int> topLeftPixels, juce::Colour colour,
                       const juce::Path* clipInUnits)
{
    // Save and restore keep the clip and the colour from leaking into later drawing.
    graphics.saveState();
    if (clipInUnits != nullptr)
        graphics.reduceClipRegion (*clipInUnits);
    graphics.setColour (colour);
    // With the brush filling the alpha, the mask acts as coverage for the colour; scaling by
    // 1/pixelsPerUnit cancels the canvas transform, so it lands at topLeftPixels.
    graphics.drawImageTransformed (mask,
                                   juce::AffineTransform::translation ((float) topLeftPixels.x, (float) topLeftPixels.y)
                                       .scaled (1.0f / pixelsPerUnit),
                                   true);
    graphics.restoreState();
}

void Canvas::placeImage (const juce::Image& source, juce::Point<float> topLeft)
{
    // One source pixel maps onto one picture pixel, placed at topLeft in units.
    graphics.drawImageTransformed (source, juce::AffineTransform::scale (1.0f / pixelsPerUnit).translated (topLeft));
}

juce::Font font (float height)
{
    // One typeface for the whole run: each call of the accessor parses the font data again.
    static const auto typeface = Stylesheet::getNexaRegular();
    return typeface.withHeight (height);
}

void text (juce::Graphics& g, const juce::String& words, juce::Rectangle<float> area, float height,
           juce::Colour colour, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (font (height));
    // Text that does not fit gets no ellipsis.
    g.drawText (words, area, justification, false);
}

void stroke (juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Path circle (juce::Point<float> centre, float radius)
{
    juce::Path path;
    path.addEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    return path;
}

float shadowShiftAt (float editorX)
{
    constexpr float editorMiddle = 491.0f;
    constexpr float shiftAtTheEdge = 2.0f;
    // Linear in editorX: 0 at 491, -2 at 0, +2 at 982, and -1 at 245.5.
    return (editorX - editorMiddle) / editorMiddle * shiftAtTheEdge;
}
} // namespace pictures
