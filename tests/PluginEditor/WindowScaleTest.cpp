#include "PluginEditor/WindowScale.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using juce::Rectangle;

TEST (WindowScaleTest, StoredScaleOpensWithinTheWindowLimits)
{
    struct Case
    {
        juce::var stored;
        float scale;
        juce::Point<int> size;
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const Case cases[] {
        { 1.0, 1.0f, { 982, 520 } },
        { 0.75, 0.75f, { 736, 390 } },
        { 1.5, 1.5f, { 1473, 780 } },
        { 2, 2.0f, { 1964, 1040 } },      // a whole number is a number too
        { "abc", 1.0f, { 982, 520 } },    // not a number
        { "1.5", 1.0f, { 982, 520 } },    // text, even if it reads as one
        { juce::var(), 1.0f, { 982, 520 } },
        { true, 1.0f, { 982, 520 } },
        { nan, 1.0f, { 982, 520 } },
        { inf, 1.0f, { 982, 520 } },
        { -inf, 1.0f, { 982, 520 } },
        { 0.0, 0.5f, { 491, 260 } },
        { -1.0, 0.5f, { 491, 260 } },
        { 3.0, 2.0f, { 1964, 1040 } },
        { 100.0, 2.0f, { 1964, 1040 } },
        { 1.0e300, 2.0f, { 1964, 1040 } },
        { (juce::int64) 1 << 40, 2.0f, { 1964, 1040 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        const auto scale = WindowScale::scaleToOpenAt (c.stored);
        EXPECT_EQ (scale, c.scale);
        EXPECT_EQ (WindowScale::sizeAt (scale), c.size);
    }
}

TEST (WindowScaleTest, HeightGivesTheScaleAndTheCornerSitsBottomRight)
{
    EXPECT_EQ (WindowScale::scaleForHeight (520), 1.0f);
    EXPECT_EQ (WindowScale::scaleForHeight (260), 0.5f);
    EXPECT_EQ (WindowScale::scaleForHeight (1040), 2.0f);
    EXPECT_EQ (WindowScale::scaleForHeight (100), 0.5f);
    EXPECT_EQ (WindowScale::scaleForHeight (5000), 3.0f);

    EXPECT_EQ (WindowScale::cornerBounds (982, 520), Rectangle<int> (958, 496, 24, 24));
    EXPECT_EQ (WindowScale::cornerBounds (1964, 1040), Rectangle<int> (1916, 992, 48, 48));
    EXPECT_EQ (WindowScale::cornerBounds (491, 260), Rectangle<int> (479, 248, 12, 12));
    EXPECT_EQ (WindowScale::cornerBounds (736, 390), Rectangle<int> (718, 372, 18, 18));
}
} // namespace

namespace
{
// The shown size for a chosen scale on two displays, with the band of the app's window (title bar
// and the input notice above the editor, a pixel of frame around it) and without one (the editor
// alone on the desktop). From a top left inside the display only what lies right of and below it
// counts, as for a drag of the corner.
TEST (WindowScaleTest, TheShownSizeIsTheChosenOneWhereItFitsElseTheLargestThatDoes)
{
    const Rectangle<int> hd (0, 0, 1280, 720);
    const Rectangle<int> fullHd (0, 0, 1920, 1080);
    const juce::BorderSize<int> appBand (57, 1, 1, 1);
    const juce::BorderSize<int> none;

    struct Case
    {
        Rectangle<int> display;
        juce::BorderSize<int> band;
        juce::Point<int> topLeft;
        float chosen;
        juce::Point<int> shown;
    };
    const Case cases[] {
        { hd, appBand, { 0, 0 }, 0.5f, { 491, 260 } },
        { hd, appBand, { 0, 0 }, 1.0f, { 982, 520 } },
        { hd, appBand, { 0, 0 }, 1.25f, { 1227, 650 } },
        { hd, appBand, { 0, 0 }, 1.5f, { 1250, 662 } }, // 720 - 58 high
        { hd, appBand, { 0, 0 }, 2.0f, { 1250, 662 } },
        { hd, none, { 0, 0 }, 2.0f, { 1280, 678 } },   // as wide as the display; 677.8 rounds up
        { hd, appBand, { 300, 200 }, 2.0f, { 872, 462 } },
        { hd, appBand, { 900, 600 }, 1.0f, { 491, 260 } }, // 62 high is left: the smallest size shows
        { hd, appBand, { 100, 50 }, 1.0f, { 982, 520 } },
        { fullHd, appBand, { 0, 0 }, 1.5f, { 1473, 780 } },
        { fullHd, appBand, { 0, 0 }, 2.0f, { 1917, 1015 } }, // 1918 wide: the width limits it
        { fullHd, none, { 0, 0 }, 2.0f, { 1919, 1016 } },   // as wide as fits
        { Rectangle<int> (0, 0, 2560, 1440), appBand, { 0, 0 }, 2.0f, { 1964, 1040 } },
        { fullHd, appBand, { 400, 100 }, 2.0f, { 1518, 804 } },
        { fullHd, appBand, { -50, -30 }, 2.0f, { 1917, 1015 } }, // a top left off the display counts from its edge
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.display.toString() + " from " + c.topLeft.toString() + " at " + juce::String (c.chosen));
        const auto room = WindowScale::roomFrom (c.topLeft, c.display, c.band);
        const auto shown = WindowScale::shownSize (c.chosen, room);
        EXPECT_EQ (shown, c.shown);
        // A size that is not the chosen one is at the design's aspect as the corner rounds it.
        if (shown != WindowScale::sizeAt (c.chosen))
        {
            EXPECT_EQ (shown.x, juce::roundToInt (shown.y * WindowScale::aspectRatio()));
        }
        EXPECT_LE (shown.y, WindowScale::maximumHeight);
        EXPECT_GE (shown.y, WindowScale::minimumHeight);
    }

    EXPECT_EQ (WindowScale::roomIn (hd, appBand), juce::Point<int> (1278, 662));
    EXPECT_EQ (WindowScale::roomFrom ({ 0, 0 }, fullHd, appBand), WindowScale::roomIn (fullHd, appBand));
    EXPECT_EQ (WindowScale::largestSizeIn ({ 100, 50 }), juce::Point<int> (491, 260));
    EXPECT_EQ (WindowScale::largestSizeIn ({ 5000, 5000 }), juce::Point<int> (1964, 1040));
}
} // namespace
