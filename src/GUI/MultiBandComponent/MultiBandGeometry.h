#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the multiband editor draws its bands and handles, and what a pointer position means on
// it. Positions and values are normalised (0..1); sizes are in pixels at scale s.
namespace MultiBandGeometry
{
// The handles in the order a press tests them, which decides between overlapping handles.
enum Handle
{
    lowBandHandle = 0,
    lowCrossoverHandle = 1,
    midBandHandle = 2,
    highCrossoverHandle = 3,
    highBandHandle = 4,
    numHandles = 5
};

// What the pointer is over.
enum Region
{
    nothing = 0,
    lowBand = 1,
    midBand = 2,
    highBand = 3,
    lowCrossover = 4,
    highCrossover = 5
};

struct State
{
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    float lowCrossover = 1.0f / 3.0f;
    float highCrossover = 2.0f / 3.0f;
    std::array<float, 3> bandValues { 0.5f, 0.25f, 0.75f }; // low, mid, high
};

struct Layout
{
    float bandTop = 0.0f;     // T: top of the band area
    float bandBottom = 0.0f;  // B: where the columns end
    float trackTop = 0.0f;    // Y1: a band at its maximum
    float trackLength = 0.0f; // L: from the maximum down to the minimum
    float lowX = 0.0f;
    float highX = 0.0f;
    std::array<float, 3> bandY {};                      // top edge of each band
    std::array<juce::Rectangle<float>, 3> bands;        // the columns
    std::array<juce::Rectangle<float>, numHandles> handles;
};

Layout layout (const State& state);

// Hover: nothing above 23s, a crossover handle, else the band under x.
Region regionAt (const Layout& layout, const State& state, juce::Point<float> position);

// The first handle in press order that contains the whole-pixel position, or -1.
int handleAt (const Layout& layout, juce::Point<int> position);

// A band value from a dragged handle's centre y: 1 at the track top and above, 0 at its bottom
// and below.
float bandValueAt (const Layout& layout, float centreY);

// A crossover position from a dragged handle's centre x on an editor this wide: the handle's
// 9 pixels (at every scale) stay inside the width.
float crossoverAt (float width, float centreX);

// The separator line at a crossover: s wide, from the top of the taller neighbouring band down
// to the bottom of the columns.
juce::Rectangle<float> separator (const Layout& layout, float scale, bool atHighCrossover);

// The part of a band's handle that shows as its cap: down to s below the band's top edge,
// in whole pixels.
juce::Rectangle<float> capClip (const Layout& layout, float scale, int band);

// The rectangle a hovered element's text is written in (region 1 to 5), in whole pixels.
juce::Rectangle<int> textArea (const Layout& layout, Region region);
} // namespace MultiBandGeometry
