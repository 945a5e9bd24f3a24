/*
 * Maps the 982 x 520 design onto the content's current size. place and placeExactly scale each
 * coordinate of a design rectangle by width/982 or height/520. slots cuts five columns off a
 * scaled row, and shadowBounds grows a panel's bounds into those of its drop shadow.
 */
#include "PluginEditor/ContentLayout.h"

#include "PluginEditor/WindowScale.h"

namespace ContentLayout
{
namespace
{
constexpr double designWidth = WindowScale::designWidth;
constexpr double designHeight = WindowScale::designHeight;

// Multiplied before it is divided, so that a design value lands exactly where the size allows:
// 244.5 of 520 at the height 520 is 244.5, which rounds to 244, not a hair above it.
double along (float designValue, int size, double designSize) noexcept
{
    return (double) designValue * size / designSize;
}
} // namespace

juce::Rectangle<float> placeExactly (juce::Rectangle<float> d, int width, int height) noexcept
{
    return { (float) along (d.getX(), width, designWidth), (float) along (d.getY(), height, designHeight),
             (float) along (d.getWidth(), width, designWidth), (float) along (d.getHeight(), height, designHeight) };
}

juce::Rectangle<int> place (juce::Rectangle<float> d, int width, int height) noexcept
{
    return { juce::roundToInt (along (d.getX(), width, designWidth)), juce::roundToInt (along (d.getY(), height, designHeight)),
             juce::roundToInt (along (d.getWidth(), width, designWidth)),
             juce::roundToInt (along (d.getHeight(), height, designHeight)) };
}

std::array<juce::Rectangle<int>, numSlots> slots (int width, int height) noexcept
{
    const auto w = (float) width;
    const auto h = (float) height;
    // The design row runs from (16, 57) and is 816 x 426. Five slots of 160 and four gaps of 4
    // fill exactly 816.
    auto row = juce::Rectangle<float> (16.0f / 982.0f * w, 57.0f / 520.0f * h, 816.0f / 982.0f * w, 426.0f / 520.0f * h);
    const auto slotWidth = row.getWidth() * 160.0f / 816.0f;
    const auto gap = 4.0f * row.getWidth() / 816.0f;

    std::array<juce::Rectangle<int>, numSlots> result;
    for (auto& slot : result)
    {
        // Each slot is rounded from its own float position, so rounding errors do not build up
        // along the row. At width 1964 the row starts at 32 with slots of 320 and gaps of 8, so
        // the slots begin at 32, 360 and 688.
        slot = row.removeFromLeft (slotWidth).toNearestInt();
        row.removeFromLeft (gap);
    }
    return result;
}

juce::Rectangle<int> shadowBounds (juce::Rectangle<int> panel) noexcept
{
    const auto pw = (float) panel.getWidth();
    const auto ph = (float) panel.getHeight();
    // The cast truncates toward zero. A panel 160 wide gets dx 20, so its shadow is 200 wide.
    const auto dx = (int) (pw * 0.125f);
    // For a panel at y 57 and 426 high, top is 52 and bottom is 483 + 35 = 518. That makes the
    // shadow 200 x 466, half the 400 x 932 source picture.
    const auto top = (int) ((float) panel.getY() - ph * (5.0f / 426.0f));
    const auto bottom = (int) ((float) panel.getBottom() + ph * (35.0f / 426.0f));
    return { panel.getX() - dx, top, juce::jmax (0, panel.getWidth() + 2 * dx), juce::jmax (0, bottom - top) };
}
} // namespace ContentLayout
