#include "PluginEditor/WindowScale.h"

#include <cmath>

namespace WindowScale
{
float scaleToOpenAt (const juce::var& stored)
{
    const auto isNumber = stored.isInt() || stored.isInt64() || stored.isDouble();
    const auto value = isNumber ? (double) stored : (double) defaultScale;

    if (! std::isfinite (value))
        return defaultScale;

    return (float) juce::jlimit ((double) minimumScale, (double) maximumScale, value);
}

juce::Point<int> sizeAt (float scale) noexcept
{
    return { (int) ((float) designWidth * scale), (int) ((float) designHeight * scale) };
}

float scaleForHeight (int height) noexcept
{
    return juce::jlimit (minimumScale, largestStoredScale, (float) height / (float) designHeight);
}

juce::Rectangle<int> cornerBounds (int width, int height) noexcept
{
    const auto fractions = juce::Rectangle<float> (958.0f, 496.0f, 24.0f, 24.0f)
                           / juce::Point<float> ((float) designWidth, (float) designHeight);
    return (fractions * juce::Point<float> ((float) width, (float) height)).toNearestInt();
}
} // namespace WindowScale
