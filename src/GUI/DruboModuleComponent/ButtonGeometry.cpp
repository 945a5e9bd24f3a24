/*
 * Works out the rectangles, colours and text of the module buttons' lamp, pill and page switch
 * from a button's size, state and scale, so that painting code only draws what these functions
 * return.
 */
#include "GUI/DruboModuleComponent/ButtonGeometry.h"

#include "GUI/Stylesheet.h"

namespace ButtonGeometry
{
namespace
{
const juce::Colour unlitGrey { 0xffbfbfbf };
constexpr juce::uint8 halfAlpha = 128;
} // namespace

juce::Rectangle<int> lampBounds (int width, int height) noexcept
{
    // One quarter of the width, truncated, insets both axes: at 30 x 20 the inset is 7 and the
    // lamp 16 x 6, while a height under twice the inset clamps to 0.
    const auto inset = (int) ((float) width * 0.25f);
    return { inset, inset, juce::jmax (0, width - 2 * inset), juce::jmax (0, height - 2 * inset) };
}

LampLook lampLook (bool on, bool highlighted, bool down, juce::Colour normal, juce::Colour hover, int width, int height,
                   float s) noexcept
{
    const auto lamp = lampBounds (width, height).toFloat();
    const auto hovered = highlighted && ! down;

    if (on)
        return { hovered ? hover : normal,
                 { lamp.getX() + s / 2.0f, lamp.getY() + s / 2.0f, juce::jmax (0.0f, lamp.getWidth() - s),
                   juce::jmax (0.0f, lamp.getHeight() - s) } };

    return { (hovered ? normal : unlitGrey).withAlpha (halfAlpha), lamp };
}

juce::Rectangle<float> pillBounds (bool on, int width, int height, float s) noexcept
{
    const auto w = (float) width;
    const auto h = (float) height;
    // On, a 43-unit pill is centred: at width 100 and s = 1 it runs from 28.5 to 71.5.
    return on ? juce::Rectangle<float> ((w - 43.0f * s) / 2.0f, 0.0f, 43.0f * s, h) : juce::Rectangle<float> (0.0f, 0.0f, w, h);
}

juce::Colour pillColour (bool highlighted, bool down, juce::Colour normal, juce::Colour hover) noexcept
{
    return highlighted && ! down ? hover : normal;
}

juce::String pillText (bool on)
{
    return on ? "Gain" : "Effect";
}

juce::Rectangle<int> toggleBackground (int width, int height, float s) noexcept
{
    const auto w = (int) (22.0f * s);
    const auto h = (int) (12.0f * s);
    // Integer halving centres the graphic, and an odd leftover puts the spare pixel on the right:
    // width 45 with w 22 leaves 11 on the left and 12 on the right.
    return { (width - w) / 2, (height - h) / 2, w, h };
}

juce::Rectangle<float> toggleDot (juce::Rectangle<int> background, bool on, float s) noexcept
{
    const auto inner = background.toFloat().reduced (s);
    if (on)
    {
        const auto w = juce::jmin (inner.getWidth(), 11.0f * s);
        // On, the dot keeps the inner right edge and grows leftwards by at most 11 units.
        return inner.withLeft (inner.getRight() - w);
    }
    return inner.withWidth (juce::jmin (inner.getWidth(), 10.0f * s));
}

juce::Colour toggleLabelColour (bool isAdvancedLabel, bool on) noexcept
{
    // The advanced label is in view when the switch is on, the main label when it is off.
    const auto inView = isAdvancedLabel == on;
    return inView ? Stylesheet::LABEL_COLOR : Stylesheet::LABEL_COLOR.withAlpha (halfAlpha);
}
} // namespace ButtonGeometry
