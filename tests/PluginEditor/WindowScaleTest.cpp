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
