/*
 * Converts sample peaks into bar positions and readout text, and component sizes into meter
 * rectangles. The meters call these on every frame or resize and paint with what comes back. All
 * positions go through a NormalisableRange, so levels, lines and lit parts agree on 0 at a bar's
 * bottom and 1 at its top.
 */
#include "GUI/Meters/MeterScale.h"

#include <cmath>

namespace MeterScale
{
juce::NormalisableRange<float> smallMeterRange()
{
    juce::NormalisableRange<float> range (floorDb, 0.0f, 0.1f);
    // The skew puts -18 dB at position 0.5, so the quieter half of the scale gets more of the bar
    // than a linear scale would give it.
    range.setSkewForCentre (-18.0f);
    return range;
}

float levelToPosition (float sampleValue, const juce::NormalisableRange<float>& range, float topDb)
{
    // A sample of 0.5 or -0.5 gives about -6.02 dB, and 0 gives -inf, which the next test catches.
    auto db = 20.0 * std::log10 (std::abs ((double) sampleValue));
    if (! (db >= (double) floorDb)) // silence gives -inf, a broken value NaN
        db = (double) floorDb;
    // Levels above topDb are held at the top, so position never goes past 1.
    db = std::min (db, (double) topDb);
    return range.convertTo0to1 ((float) db);
}

juce::String readoutText (float heldPosition, const juce::NormalisableRange<float>& range)
{
    const auto db = range.convertFrom0to1 (heldPosition);
    // The floor itself, -100 dB, would otherwise show as "-100.0dB".
    if (db < -99.0f)
        return "-Inf";

    // Rounded first, so that a level a hair below 0 dB reads "0.0dB" and not "-0.0dB".
    auto tenths = std::round ((double) db * 10.0) / 10.0;
    // Rounding -0.04 gives -0.0, which compares equal to 0.0 but would print with a sign;
    // assigning plain zero drops the sign.
    if (tenths == 0.0)
        tenths = 0.0;
    return juce::String (tenths, 1) + "dB";
}

Bars smallMeterBars (int width, int height)
{
    const auto w = (float) width;
    const auto h = (float) height;
    // A pixel at least while there is room for two bars: at half size two fifths of the width
    // would be none, and the meter would vanish.
    const auto barWidth = std::max (std::trunc (2.0f * w / 5.0f), w >= 2.0f ? 1.0f : 0.0f);

    Bars bars;
    bars.cornerSize = w / 5.0f;
    // With width 10 and height 40, each bar is 4 wide, the left at x 0 and the right at x 6, with
    // corners of 2.
    bars.left = { 0.0f, 0.0f, std::min (w, barWidth), h };
    const auto rightWidth = std::min (w - bars.left.getWidth(), barWidth);
    bars.right = { w - rightWidth, 0.0f, rightWidth, h };
    return bars;
}

MainLayout mainMeterLayout (int width, int height, float scale)
{
    MainLayout layout;
    // The readout band is 24 units high but never taller than the meter.
    layout.textArea = { 0, 0, width, juce::roundToInt (std::min ((float) height, 24.0f * scale)) };

    // At scale 1 with height 200, freeHeight is 180, the bars run from y 24 to 180, and the strip
    // is 7 wide with two bars of 2 at its edges.
    const auto freeHeight = std::max (0, height - (int) (20.5f * scale));
    const auto top = std::min (freeHeight, (int) (24.0f * scale));
    const auto stripWidth = (int) (7.0f * scale);
    const auto stripX = (width - stripWidth) / 2;
    const auto barWidth = std::max (2 * stripWidth / 7, stripWidth >= 2 ? 1 : 0);

    layout.bars.cornerSize = (float) stripWidth / 7.0f;
    const auto leftWidth = std::min (stripWidth, barWidth);
    layout.bars.left = juce::Rectangle<int> (stripX, top, leftWidth, freeHeight - top).toFloat();
    const auto rightWidth = std::min (stripWidth - leftWidth, barWidth);
    layout.bars.right = juce::Rectangle<int> (stripX + stripWidth - rightWidth, top, rightWidth, freeHeight - top).toFloat();
    return layout;
}

juce::Rectangle<float> peakLine (juce::Rectangle<float> bar, float position, float scale)
{
    // Position 1 lands on the bar's top edge and position 0 on its bottom edge.
    const auto y = bar.getY() + (1.0f - position) * bar.getHeight();
    return { bar.getX(), y - scale / 2.0f, bar.getWidth(), scale };
}

juce::Rectangle<int> barPart (juce::Rectangle<float> bar, float from, float to)
{
    const auto top = bar.getY() + (1.0f - to) * bar.getHeight();
    // For a bar at y 0, 100 high, from 0.2 to 0.5 gives y 50, 30 high, because positions count up
    // from the bottom.
    return juce::Rectangle<float> (bar.getX(), top, bar.getWidth(), (to - from) * bar.getHeight()).toNearestInt();
}
} // namespace MeterScale
