#pragma once

#include <juce_graphics/juce_graphics.h>

// Drawing surface and shared helpers of the picture generator. Every picture is stored at twice
// its size on screen, so painters work in screen units (the pixels of the editor's design at
// scale 1) and the canvas maps one unit to two picture pixels.
namespace pictures
{
inline constexpr float pixelsPerUnit = 2.0f;

class Canvas
{
public:
    Canvas (int widthPixels, int heightPixels, bool opaque = false);

    juce::Graphics& g() noexcept { return graphics; }
    const juce::Image& image() const noexcept { return picture; }

    float width() const noexcept { return (float) picture.getWidth() / pixelsPerUnit; }
    float height() const noexcept { return (float) picture.getHeight() / pixelsPerUnit; }
    juce::Rectangle<float> bounds() const noexcept { return { width(), height() }; }

    // A soft shadow cast by a shape: its outline moved by offset and blurred by a Gaussian of
    // the given spread (standard deviation), all in units.
    void dropShadow (const juce::Path& shape, juce::Colour colour, float spread, juce::Point<float> offset);

    // The shade inside a recess: light falls from the side opposite to offset, so the recess is
    // darkest along the edges that offset points away from.
    void innerShadow (const juce::Path& recess, juce::Colour colour, float spread, juce::Point<float> offset);

    // Draws another picture's pixels one to one with its top-left corner at a unit position.
    void placeImage (const juce::Image& source, juce::Point<float> topLeft);

private:
    void fillMask (const juce::Image& mask, juce::Point<int> topLeftPixels, juce::Colour colour,
                   const juce::Path* clipInUnits);

    juce::Image picture;
    juce::Graphics graphics;
};

// The embedded typeface at a height in units.
juce::Font font (float height);

// Text fitted on one line into an area.
void text (juce::Graphics& g, const juce::String& words, juce::Rectangle<float> area, float height,
           juce::Colour colour, juce::Justification justification = juce::Justification::centred);

// A rounded stroke: curved joints, round ends.
void stroke (juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour);

// A path through the points of f(x) for x across [left, right], sampled every step units.
template <typename Function>
juce::Path curve (float left, float right, Function&& f, float step = 0.25f)
{
    juce::Path path;
    path.startNewSubPath (left, f (left));
    for (float x = left + step; x < right; x += step)
        path.lineTo (x, f (x));
    path.lineTo (right, f (right));
    return path;
}

juce::Path circle (juce::Point<float> centre, float radius);

// Where the light comes from: a point above the middle of the editor, so shadows fall away
// from the middle and a panel's shading shows its place in the rack. Returns the sideways
// shift, in units, of a shadow under something at x (editor units).
float shadowShiftAt (float editorX);

// The five horizontal positions of the module slots, left edges in editor units.
inline constexpr float slotLeft (int position) { return 16.0f + 164.0f * (float) position; }
inline constexpr float slotWidth = 160.0f;
inline constexpr float slotHeight = 426.0f;
} // namespace pictures
