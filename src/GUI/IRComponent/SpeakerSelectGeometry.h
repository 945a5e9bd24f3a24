#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The geometry and rules of the ReAmp panel's speaker selector, apart from any component so that
// they can be checked on their own. Sizes are in the selector's pixels; `scale` is its window
// scale factor. At scale 1 the panel gives the selector 160 x 46.
namespace SpeakerSelectGeometry
{
// The speakers by item index of the selector, as "ir_size" numbers them.
enum Speaker : int
{
    off = 0,
    small = 1,
    large = 2,
    numSpeakers = 3
};

// The pill buttons "1", "2" and "Off", in the row at the top right.
struct ButtonAreas
{
    juce::Rectangle<float> one, two, off;
};
ButtonAreas buttonAreas (float scale) noexcept;

// Where "Speaker" is written: the top left.
juce::Rectangle<int> labelArea (int width, int height) noexcept;

// Where the picture of the chosen speaker goes: half its pixel size times the scale, centred
// across the selector and within the bottom band, 24 units high.
juce::Rectangle<float> pictureArea (int width, int height, float scale, juce::Point<int> picturePixels) noexcept;

// Only the upper half takes the pointer (the label and the buttons); the lower half, the
// picture, leaves it to the sliders beneath.
bool takesPointer (int x, int y, int width, int height) noexcept;

// The speaker a value of "ir_size" selects: rounded, and kept within the three.
int speakerOf (float parameterValue) noexcept;

// Which of the three buttons ("1", "2", "Off") are lit for a speaker: only its own.
std::array<bool, 3> litButtons (int speaker) noexcept;
} // namespace SpeakerSelectGeometry
