#include "GUI/DruboModuleComponent/SliderGeometry.h"

#include <gtest/gtest.h>

namespace
{
using juce::Rectangle;
namespace G = SliderGeometry;

struct LayoutCase
{
    int mode;
    int width, height;
    float scale;
    Rectangle<int> slider, textBox;
};

// The sizes are those the panels and the master section give each mode.
const LayoutCase layoutCases[] {
    // Main-page knobs, 64 x 73: a 54 x 47 cell, the label 4 units above the bottom.
    { 0, 64, 73, 1.0f, { 5, 2, 54, 47 }, { 0, 58, 64, 11 } },
    { 0, 128, 146, 2.0f, { 10, 4, 108, 94 }, { 0, 116, 128, 22 } },
    { 1, 64, 73, 1.0f, { 5, 2, 54, 47 }, { 0, 58, 64, 11 } },
    { 7, 128, 146, 2.0f, { 10, 4, 108, 94 }, { 0, 116, 128, 22 } },
    // Advanced-page knobs, 91 x 59: 25.5 goes to the even 26.
    { 2, 91, 59, 1.0f, { 26, 2, 40, 33 }, { 0, 44, 91, 11 } },
    { 3, 182, 118, 2.0f, { 51, 4, 80, 66 }, { 0, 88, 182, 22 } },
    // Master cut, 90 x 26: the bar inset by the truncated scale, the labels under it.
    { 4, 90, 26, 1.0f, { 1, 0, 88, 8 }, { 0, 8, 90, 18 } },
    { 4, 180, 52, 2.0f, { 2, 0, 176, 16 }, { 0, 16, 180, 36 } },
    { 4, 135, 39, 1.5f, { 1, 0, 133, 12 }, { 0, 12, 135, 27 } },
    // Space cut, 160 x 15: a centred 78-unit bar (3.5 goes to 4), no text box.
    { 5, 160, 15, 1.0f, { 41, 4, 78, 8 }, {} },
    { 5, 320, 30, 2.0f, { 82, 7, 156, 16 }, {} },
    // Small knobs, 39 x 41.
    { 8, 39, 41, 1.0f, { 9, 0, 21, 21 }, { 0, 24, 39, 17 } },
    { 9, 78, 82, 2.0f, { 18, 0, 42, 42 }, { 0, 48, 78, 34 } },
    // Gain faders, 59 x 244 (489 at scale 2).
    { 10, 59, 244, 1.0f, { 0, 24, 59, 200 }, { 0, 224, 59, 20 } },
    { 10, 118, 489, 2.0f, { 0, 48, 118, 400 }, { 0, 448, 118, 41 } },
    // Output knob, 15 x 15: all knob, no label.
    { 11, 15, 15, 1.0f, { 0, 0, 15, 15 }, {} },
    { 11, 30, 30, 2.0f, { 0, 0, 30, 30 }, {} },
    // Microphone faders, 38 x 124.
    { 12, 38, 124, 1.0f, { 0, 9, 38, 91 }, { 0, 100, 38, 24 } },
    { 12, 76, 248, 2.0f, { 0, 18, 76, 182 }, { 0, 200, 76, 48 } },
    // Nothing in mode 6 or an unknown mode.
    { 6, 64, 73, 1.0f, {}, {} },
    { 13, 64, 73, 2.0f, {}, {} },
    // Too small: no negative sizes, labels no taller than the room they have.
    { 0, 64, 12, 1.0f, { 5, 2, 54, 0 }, { 0, 0, 64, 8 } },
    { 8, 39, 15, 1.0f, { 9, -3, 21, 21 }, { 0, 0, 39, 15 } },
    { 12, 38, 30, 1.0f, { 0, 9, 38, 0 }, { 0, 6, 38, 24 } },
};

TEST (SliderGeometryTest, EachModeLaysOutItsKnobOrBarAndItsLabel)
{
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (juce::String ("mode ") + juce::String (c.mode) + " at " + juce::String (c.scale));
        const auto layout = G::layoutFor (c.mode, c.width, c.height, c.scale);
        EXPECT_EQ (layout.slider, c.slider) << layout.slider.toString();
        EXPECT_EQ (layout.textBox, c.textBox) << layout.textBox.toString();
    }
}

TEST (SliderGeometryTest, BarsDragOverTheirLengthAndKnobsKeepTheirOwn)
{
    const auto lengthOf = [] (int mode, int w, int h, float s) { return G::barLength (mode, G::layoutFor (mode, w, h, s)); };
    EXPECT_EQ (lengthOf (4, 90, 26, 1.0f), 88);
    EXPECT_EQ (lengthOf (5, 320, 30, 2.0f), 156);
    EXPECT_EQ (lengthOf (10, 59, 244, 1.0f), 200);
    EXPECT_EQ (lengthOf (12, 76, 248, 2.0f), 182);
    EXPECT_EQ (lengthOf (0, 64, 73, 1.0f), 0);
    EXPECT_EQ (lengthOf (12, 38, 30, 1.0f), 0); // too short to have a bar
}

TEST (SliderGeometryTest, KnobSitsInItsCellAndPointerTurnsAboutItsCentre)
{
    EXPECT_EQ (G::knobArea ({ 5.0f, 2.0f, 54.0f, 47.0f }), (Rectangle<float> (12.0f, 9.0f, 40.0f, 40.0f)));
    EXPECT_EQ (G::knobArea ({ 10.0f, 4.0f, 108.0f, 94.0f }), (Rectangle<float> (24.0f, 18.0f, 80.0f, 80.0f)));

    // A 4 x 38 pointer at half size stands on the centre, pointing up; a quarter turn points it
    // to 3 o'clock, as the framework's angles go clockwise from 12.
    const juce::Point<float> centre (32.0f, 29.0f);
    const auto up = G::pointerTransform ({ 4, 38 }, 0.5f, centre, 0.0f);
    const auto right = G::pointerTransform ({ 4, 38 }, 0.5f, centre, juce::MathConstants<float>::halfPi);
    const auto bottomMiddle = juce::Point<float> (2.0f, 38.0f);
    const auto tip = juce::Point<float> (2.0f, 0.0f);

    EXPECT_LT (bottomMiddle.transformedBy (up).getDistanceFrom (centre), 1.0e-4f);
    EXPECT_LT (tip.transformedBy (up).getDistanceFrom ({ 32.0f, 10.0f }), 1.0e-4f);
    EXPECT_LT (bottomMiddle.transformedBy (right).getDistanceFrom (centre), 1.0e-4f);
    EXPECT_LT (tip.transformedBy (right).getDistanceFrom ({ 51.0f, 29.0f }), 1.0e-4f);
}

TEST (SliderGeometryTest, CentredKnobsGrowTheirArcFromTwelveOClock)
{
    const auto pi = juce::MathConstants<float>::pi;
    const auto start = 1.25f * pi, end = 2.75f * pi, middle = 2.0f * pi;

    struct Case
    {
        int mode;
        float position;
        float from, to;
    };
    const Case cases[] {
        { 1, 0.0f, middle, start }, // at the minimum the arc runs back to the start
        { 1, 0.5f, middle, middle }, // at the middle it has no length
        { 3, 1.0f, middle, end },
        { 0, 0.5f, start, middle },
        { 7, 0.0f, start, start },
        { 2, 1.0f, start, end },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " at " + juce::String (c.position));
        const auto arc = G::valueArc (c.mode, start, end, c.position);
        EXPECT_FLOAT_EQ (arc.from, c.from);
        EXPECT_FLOAT_EQ (arc.to, c.to);
    }
}

TEST (SliderGeometryTest, RangeFillIsNeverNarrowerThanFiveUnits)
{
    const Rectangle<float> bar (1.0f, 0.0f, 88.0f, 8.0f);

    // Apart: between the thumbs, a unit shorter than the bar.
    EXPECT_EQ (G::rangeFill (bar, 20.0f, 60.0f, 1.0f), (Rectangle<float> (20.0f, 0.0f, 40.0f, 7.0f)));
    // Meeting: five units left of them.
    EXPECT_EQ (G::rangeFill (bar, 50.0f, 50.0f, 1.0f), (Rectangle<float> (45.0f, 0.0f, 5.0f, 7.0f)));
    EXPECT_EQ (G::rangeFill ({ 2.0f, 0.0f, 176.0f, 16.0f }, 100.0f, 100.0f, 2.0f), (Rectangle<float> (90.0f, 0.0f, 10.0f, 14.0f)));
    // Meeting at the left end: the fill starts at the bar.
    EXPECT_EQ (G::rangeFill (bar, 1.0f, 1.0f, 1.0f), (Rectangle<float> (1.0f, 0.0f, 5.0f, 7.0f)));
}

TEST (SliderGeometryTest, MicHandleTravelStopsShortOfTheBarEnds)
{
    // Bar of the 38 x 124 microphone slider: 9 to 100 at scale 1, 18 to 200 at scale 2.
    EXPECT_FLOAT_EQ (G::micHandleTop (9.0f, 9.0f, 100.0f, 1.0f), 9.0f + 7.0f - 14.0f);
    EXPECT_FLOAT_EQ (G::micHandleTop (100.0f, 9.0f, 100.0f, 1.0f), 100.0f - 9.0f - 14.0f);
    EXPECT_FLOAT_EQ (G::micHandleTop (109.0f, 18.0f, 200.0f, 2.0f), (32.0f + 182.0f) / 2.0f - 28.0f);
    // A bar with no height keeps the handle at its top.
    EXPECT_FLOAT_EQ (G::micHandleTop (9.0f, 9.0f, 9.0f, 1.0f), 2.0f);
}

TEST (SliderGeometryTest, RangeLabelsSitUnderOrBesideTheBar)
{
    const auto master = G::layoutFor (4, 90, 26, 1.0f);
    const auto masterAreas = G::rangeLabelAreas (4, master, 90, 26);
    EXPECT_EQ (masterAreas.low, master.textBox);
    EXPECT_EQ (masterAreas.high, master.textBox);

    // The Space cut flanks its 78-unit bar.
    const auto space = G::layoutFor (5, 160, 15, 1.0f);
    const auto spaceAreas = G::rangeLabelAreas (5, space, 160, 15);
    EXPECT_EQ (spaceAreas.low, (Rectangle<int> (0, 0, 41, 15)));
    EXPECT_EQ (spaceAreas.high, (Rectangle<int> (119, 0, 41, 15)));

    // Narrower than the bar: no room either side, and no negative widths.
    const auto narrow = G::layoutFor (5, 60, 15, 1.0f);
    const auto narrowAreas = G::rangeLabelAreas (5, narrow, 60, 15);
    EXPECT_EQ (narrowAreas.low.getWidth(), 0);
    EXPECT_EQ (narrowAreas.high.getWidth(), 0);
}

TEST (SliderGeometryTest, NearerThumbAndCommandClickRules)
{
    EXPECT_TRUE (G::lowThumbIsNearer (10.0f, 20.0f, 60.0f));
    EXPECT_TRUE (G::lowThumbIsNearer (40.0f, 20.0f, 60.0f)); // a tie goes to the low thumb
    EXPECT_FALSE (G::lowThumbIsNearer (40.5f, 20.0f, 60.0f));
    EXPECT_TRUE (G::lowThumbIsNearer (90.0f, 50.0f, 50.0f)); // thumbs on one pixel: low

    EXPECT_TRUE (G::commandClickResets (true, false, true));
    EXPECT_FALSE (G::commandClickResets (true, true, true)); // two-value: a plain click
    EXPECT_FALSE (G::commandClickResets (true, false, false)); // disabled
    EXPECT_FALSE (G::commandClickResets (false, false, true));
}
} // namespace
