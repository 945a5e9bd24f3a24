#pragma once

#include <juce_graphics/juce_graphics.h>

// The help line's info sign: a ring with an "i", in the label grey, drawn from shapes only so it
// looks the same whatever typeface is at hand. Both the running program and a build-time picture
// generator draw it through this one function.
namespace InfoIcon
{
// The picture's side in pixels: twice the help line's height at scale 1.
inline constexpr int pictureSize = 48;

// Draws the sign centred in the largest square that fits the area.
void draw (juce::Graphics& g, juce::Rectangle<float> area);

// The sign on a transparent square picture of the given side.
juce::Image render (int sizePixels = pictureSize);
} // namespace InfoIcon
