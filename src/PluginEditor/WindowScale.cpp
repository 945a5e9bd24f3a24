/*
 * Computes the editor window's size rules without touching any component. A stored scale is
 * checked and clamped, and sizes come from the design size times a scale. The room a display
 * leaves becomes the largest size that keeps the aspect, and shownSize picks the chosen scale's
 * size or that largest one.
 */
#include "PluginEditor/WindowScale.h"

#include <cmath>

namespace WindowScale
{
float scaleToOpenAt (const juce::var& stored)
{
    // Any var that is not a number gives the default scale instead of whatever it would convert
    // to.
    const auto isNumber = stored.isInt() || stored.isInt64() || stored.isDouble();
    const auto value = isNumber ? (double) stored : (double) defaultScale;

    // NaN would pass jlimit's comparisons unchanged, so non-finite values take the default here.
    if (! std::isfinite (value))
        return defaultScale;

    return (float) juce::jlimit ((double) minimumScale, (double) maximumScale, value);
}

juce::Point<int> sizeAt (float scale) noexcept
{
    // At scale 1.5 this gives 1473 x 780.
    return { (int) ((float) designWidth * scale), (int) ((float) designHeight * scale) };
}

float scaleForHeight (int height) noexcept
{
    return juce::jlimit (minimumScale, largestStoredScale, (float) height / (float) designHeight);
}

juce::Rectangle<int> cornerBounds (int width, int height) noexcept
{
    // At a 1964 x 1040 window the corner lands at 1916, 992 with a size of 48 x 48.
    const auto fractions = juce::Rectangle<float> (958.0f, 496.0f, 24.0f, 24.0f)
                           / juce::Point<float> ((float) designWidth, (float) designHeight);
    return (fractions * juce::Point<float> ((float) width, (float) height)).toNearestInt();
}
juce::Point<int> roomIn (juce::Rectangle<int> userArea, juce::BorderSize<int> band) noexcept
{
    return { userArea.getWidth() - band.getLeftAndRight(), userArea.getHeight() - band.getTopAndBottom() };
}

juce::Point<int> roomFrom (juce::Point<int> windowTopLeft, juce::Rectangle<int> userArea, juce::BorderSize<int> band) noexcept
{
    // The top left is clamped into the area first, so a window partly off the display still gets
    // its room counted from the area's edge.
    const auto left = juce::jlimit (userArea.getX(), userArea.getRight(), windowTopLeft.x);
    const auto top = juce::jlimit (userArea.getY(), userArea.getBottom(), windowTopLeft.y);
    return roomIn (juce::Rectangle<int>::leftTopRightBottom (left, top, userArea.getRight(), userArea.getBottom()), band);
}

juce::Point<int> largestSizeIn (juce::Point<int> room) noexcept
{
    // The constrainer makes the width of a height by rounding; a height fits when both do.
    const auto widthOf = [] (int height) { return juce::roundToInt (height * aspectRatio()); };
    const auto tallest = juce::jmin (maximumHeight, room.y);
    // This starts near the height whose width is room.x, steps down until the rounded width fits,
    // then steps up while the next height still fits. For a 1000 x 1000 room the start is 529,
    // whose width 999 fits, while 530 would need 1001, so the result is 999 x 529.
    auto height = juce::jmin (tallest, (int) std::floor ((room.x + 0.5) / aspectRatio()));
    while (height > minimumHeight && widthOf (height) > room.x)
        --height;
    while (height < tallest && widthOf (height + 1) <= room.x)
        ++height;

    // A room too small for anything above the minimum still gets 491 x 260, even when that exceeds
    // the room.
    if (height <= minimumHeight)
        return { minimumWidth, minimumHeight };
    return { widthOf (height), height };
}

juce::Point<int> shownSize (float chosenScale, juce::Point<int> room) noexcept
{
    const auto chosen = sizeAt (chosenScale);
    const auto largest = largestSizeIn (room);
    return chosen.x <= largest.x && chosen.y <= largest.y ? chosen : largest;
}
} // namespace WindowScale
