#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor window's size rules apart from any component: the window keeps the aspect of its
// 982 x 520 design and is shown at half to twice that size.
namespace WindowScale
{
constexpr int designWidth = 982;
constexpr int designHeight = 520;
constexpr int minimumWidth = 491;
constexpr int minimumHeight = 260;
constexpr int maximumWidth = 1964;
constexpr int maximumHeight = 1040;
constexpr float minimumScale = 0.5f;
constexpr float maximumScale = 2.0f;
constexpr float defaultScale = 1.0f;
// A size the window is given without its limits (by a host) may still store a scale up to this.
constexpr float largestStoredScale = 3.0f;

inline double aspectRatio() noexcept { return (double) ((float) designWidth / (float) designHeight); }

// The scale to open at from what the preferences hold: a number that is not finite, or anything
// that is not a number at all (the file is outside input), gives the default; any other number
// is brought within the window's limits, so a stray value can neither open an empty window nor
// one of many gigabytes.
float scaleToOpenAt (const juce::var& stored);

// The window size at a scale: each side in single precision, truncated.
juce::Point<int> sizeAt (float scale) noexcept;

// The scale a window of this height shows: height / 520, held to 0.5 .. 3.
float scaleForHeight (int height) noexcept;

// The resize corner: the bottom-right 24 x 24 of the design, as fractions of the window.
juce::Rectangle<int> cornerBounds (int width, int height) noexcept;

// What the display leaves the editor: the user area less the band its window adds around it
// (title bar, notices, frame). From a top left inside the area, only what lies right of and below
// it: a window grown by its bottom-right corner keeps its top left.
juce::Point<int> roomIn (juce::Rectangle<int> userArea, juce::BorderSize<int> band) noexcept;
juce::Point<int> roomFrom (juce::Point<int> windowTopLeft, juce::Rectangle<int> userArea, juce::BorderSize<int> band) noexcept;

// The largest size at the design's aspect, as the corner's constrainer rounds it, within the
// window's limits and the room; never below the smallest size, which must show whatever the room.
juce::Point<int> largestSizeIn (juce::Point<int> room) noexcept;

// The size shown for the scale the user chose: that scale's size where it fits the room, else
// the largest that does. The choice itself is kept; only what is shown is held to the display.
juce::Point<int> shownSize (float chosenScale, juce::Point<int> room) noexcept;
} // namespace WindowScale
