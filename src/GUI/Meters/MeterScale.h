#pragma once

#include <juce_graphics/juce_graphics.h>

// The arithmetic of the level meters, apart from any component so that it can be checked on
// its own: dB scales, bar layouts and the peak readout. Positions run from 0 (the bottom of a
// bar, -100 dB) to 1 (its top, the scale's end); sizes are in component pixels.
namespace MeterScale
{
constexpr float floorDb = -100.0f;

// The small meter's scale: -100 to 0 dB in steps of 0.1, -18 dB at the middle of the bar.
juce::NormalisableRange<float> smallMeterRange();

// Where a block peak (a sample value; its sign does not matter) stands on a scale: its level in
// dB, kept between -100 dB and topDb, through the range. Silence and a value that is no number
// give the bottom, anything above topDb the top.
float levelToPosition (float sampleValue, const juce::NormalisableRange<float>& range, float topDb);

// The main meter's readout for a held position: "-Inf" below -99 dB, otherwise the level with
// one decimal and "dB" ("-12.3dB", "0.0dB", "12.0dB").
juce::String readoutText (float heldPosition, const juce::NormalisableRange<float>& range);

// The two bars of a meter and the radius of their corners.
struct Bars
{
    juce::Rectangle<float> left;
    juce::Rectangle<float> right;
    float cornerSize = 1.0f;
};

// The small meter: two bars, each two fifths of the width, at its two edges.
Bars smallMeterBars (int width, int height);

// The main meter: the readout across the top, the bars in a narrow strip in the middle below
// it, the bottom 20.5 units left empty.
struct MainLayout
{
    juce::Rectangle<int> textArea;
    Bars bars;
};
MainLayout mainMeterLayout (int width, int height, float scale);

// The held-peak line of a bar at a position: the bar's width, `scale` high, centred on the level.
juce::Rectangle<float> peakLine (juce::Rectangle<float> bar, float position, float scale);

// The part of a bar between two positions (from <= to), in whole pixels: what a lit part is
// clipped to.
juce::Rectangle<int> barPart (juce::Rectangle<float> bar, float from, float to);
} // namespace MeterScale
