/*
 * Turns the 160 x 426 design into pixel rectangles for the panel's current size and window scale,
 * with no component involved. Most parts scale with the panel's width and height, while the
 * advanced toggle and the reset button scale with the window scale. It also picks the background
 * frame from the rack order and resolves which help area a point lies in.
 */
#include "GUI/DruboModuleComponent/PanelGeometry.h"

namespace PanelGeometry
{
juce::Rectangle<int> relative (int width, int height, juce::Rectangle<float> design) noexcept
{
    // Dividing by the point scales x and width by designWidth, and y and height by designHeight.
    const auto fractions = design / juce::Point<float> (designWidth, designHeight);
    // Each coordinate is rounded on its own. For a 320 x 852 panel, {4, 4, 24, 24} becomes {8, 8,
    // 48, 48}.
    return (fractions * juce::Point<float> ((float) width, (float) height)).toNearestInt();
}

Layout layout (int width, int height, float scale) noexcept
{
    const auto w = (float) width;
    const auto h = (float) height;
    const auto s = scale;

    Layout l;
    // 0.20625 is 33/160, so at 160 x 426 the title is {33, 6, 80, 18}.
    l.title = { 0.20625f * w, 6.0f / designHeight * h, 0.5f * w, 18.0f / designHeight * h };
    // The (int) casts truncate each value to whole pixels, so the picture is not drawn at a
    // fractional position.
    l.modeImage = { (float) (int) (0.275f * w), (float) (int) (69.0f / designHeight * h), (float) (int) (0.45f * w),
                    (float) (int) (42.0f / designHeight * h) };
    // x and y are truncated while width and height are rounded. At scale 1.5 this gives {43, 607,
    // 146, 21}.
    l.advancedToggle = { (int) (29.0f * s), (int) (405.0f * s), juce::roundToInt (97.0f * s), juce::roundToInt (14.0f * s) };
    l.reset = juce::Rectangle<float> (140.0f * s, 405.0f * s, 12.0f * s, 12.0f * s).toNearestInt();
    l.meter = relative (width, height, { 147.0f, 8.0f, 5.0f, 16.0f });
    l.power = relative (width, height, { 4.0f, 4.0f, 24.0f, 24.0f });
    l.multi = relative (width, height, { 4.0f, 75.0f, 24.0f, 24.0f });
    l.multibandMode = relative (width, height, { 95.0f, 80.0f, 57.0f, 15.0f });
    l.powerShadow = { 0.0375f * w, 3.5f / designHeight * h, 0.125f * w, 26.0f / designHeight * h };
    l.outKnobShadow = { 0.725f * w, 3.0f / designHeight * h, 0.19375f * w, 31.0f / designHeight * h };
    return l;
}

int backgroundFrame (const juce::Array<juce::var>& order, int moduleType)
{
    // If the type is not found, -1 survives the loop and the clamp turns it into frame 0; a
    // position past 4 is clamped to 4.
    int position = -1;
    for (int i = 0; i < order.size(); ++i)
        if ((int) order[i] == moduleType)
        {
            position = i;
            break;
        }

    return juce::jlimit (0, numRackPositions - 1, position);
}

juce::Rectangle<int> frameSource (int stripWidth, int stripHeight, int frame) noexcept
{
    // Integer division: a 1000-pixel strip gives 200-pixel frames, so frame 2 starts at y 400.
    // Rows left over by the division are never shown.
    const auto frameHeight = stripHeight / numRackPositions;
    return { 0, frame * frameHeight, stripWidth, frameHeight };
}

HelpArea helpAreaAt (const Layout& layout, juce::Point<int> point) noexcept
{
    const auto p = point.toFloat();
    // The title is tested first, so a point inside both areas gets the title's help.
    if (layout.title.contains (p))
        return HelpArea::title;
    if (layout.modeImage.contains (p))
        return HelpArea::modeImage;
    return HelpArea::none;
}

juce::String modeHelpText (const std::array<juce::String, 4>& texts, int itemIndex)
{
    // Indices -1 or 4 fall outside 0..3 and return an empty string instead of reading past the
    // array.
    return juce::isPositiveAndBelow (itemIndex, (int) texts.size()) ? texts[(size_t) itemIndex] : juce::String();
}
} // namespace PanelGeometry
