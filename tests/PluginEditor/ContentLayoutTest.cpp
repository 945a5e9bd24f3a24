/*
 * Checks the editor's geometry with worked numbers: five slot rectangles for a content size, the
 * shadow rectangle drawn around a slot, and when the cached shadow picture is rescaled. It also
 * checks the rule that decides which slot a dragged panel takes, given its centre and the slot
 * rectangles.
 */
#include "PluginEditor/ContentLayout.h"
#include "PluginEditor/ModuleShadow.h"
#include "PluginEditor/SlotReorder.h"

#include <gtest/gtest.h>

namespace
{
using juce::Point;
using juce::Rectangle;

TEST (ContentLayoutTest, SlotsAre160WideWithGapsOf4AtScale1And240WithGapsOf6AtScale1_5)
{
    // 1473 x 780 is 982 x 520 scaled by 1.5, so every coordinate scales too: x steps from 164 to
    // 246, and the top from 57 to 86.
    const auto atScale1 = ContentLayout::slots (982, 520);
    const auto atScale1_5 = ContentLayout::slots (1473, 780);
    const int xs1[] { 16, 180, 344, 508, 672 };
    const int xs1_5[] { 24, 270, 516, 762, 1008 };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (atScale1[i], (Rectangle<int> (xs1[i], 57, 160, 426))) << i;
        EXPECT_EQ (atScale1_5[i], (Rectangle<int> (xs1_5[i], 86, 240, 639))) << i;
    }
}

TEST (ContentLayoutTest, ShadowReachesAnEighthAsideFiveAboveAndThirtyFiveBelowAtTheDesignSize)
{
    // 160 / 8 = 20 on each side, 5 above and 35 below.
    EXPECT_EQ (ContentLayout::shadowBounds ({ 180, 57, 160, 426 }), (Rectangle<int> (160, 52, 200, 466)));
    // At scale 1.5 the thirds truncate: 7.5 above, 52.5 below.
    EXPECT_EQ (ContentLayout::shadowBounds ({ 24, 86, 240, 639 }), (Rectangle<int> (-6, 78, 300, 699)));
    // An empty rectangle gets no margin and stays where it is.
    EXPECT_EQ (ContentLayout::shadowBounds ({ 30, 40, 0, 0 }), (Rectangle<int> (30, 40, 0, 0)));
}

// Along a drag of the window corner the shadow's width and height rarely change together: either
// is enough to make the shared picture anew, and an empty size never is.
TEST (ContentLayoutTest, TheSharedShadowPictureFollowsEitherSideAndNeverAnEmptySize)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ShadowImageCache cache;
    // The source picture is 400 x 932, twice the 200 x 466 shadow at scale 1.
    ASSERT_EQ (cache.source.getBounds(), (Rectangle<int> (0, 0, 400, 932)));
    EXPECT_FALSE (cache.scaled.isValid());

    // A zero width leaves the picture unmade.
    cache.rescaleTo (0, 466);
    EXPECT_FALSE (cache.scaled.isValid());
    for (const auto size : { Point<int> (200, 466), Point<int> (200, 470), Point<int> (204, 470) })
    {
        cache.rescaleTo (size.x, size.y);
        EXPECT_EQ (cache.scaled.getBounds(), (Rectangle<int> (0, 0, size.x, size.y)));
    }
    // A negative height is ignored, and the last good 204 x 470 picture stays.
    cache.rescaleTo (204, -3);
    EXPECT_EQ (cache.scaled.getBounds(), (Rectangle<int> (0, 0, 204, 470)));
}

// The examples of the drag rule at scale 1, where slot i spans 16 + 164 i .. + 160 and its middle
// is at 96 + 164 i; the panels' centres are at y = 270.
TEST (SlotReorderTest, APanelTakesASlotOnceItsCentreCrossesThatSlotsMiddle)
{
    using Order = SlotReorder::Order;
    const auto slots = ContentLayout::slots (982, 520);
    const Order start { 0, 1, 2, 3, 4 };
    // Format starts at index 0 and Space at index 4 of the start order.
    constexpr int format = 0, space = 4;

    struct Case
    {
        const char* what;
        Order order;
        int type;
        int centreX;
        Order expected;
    };
    // Moving right, the centre must reach the middle: 260 moves into slot 1, 259 does not. Moving
    // left, it must be strictly past the middle: Space at 588, the middle of slot 3, stays, and at
    // 587 it moves. A throw passes every middle it crosses: 530 clears slot 2's middle at 424 but
    // not slot 3's at 588, so Format lands at index 2.
    const Case cases[] {
        { "Format into the left half of slot 1", start, format, 259, start },
        { "Format at the middle of slot 1", start, format, 260, { 1, 0, 2, 3, 4 } },
        { "then at the middle of slot 2", { 1, 0, 2, 3, 4 }, format, 424, { 1, 2, 0, 3, 4 } },
        { "back, still right of the middle of slot 1", { 1, 2, 0, 3, 4 }, format, 260, { 1, 2, 0, 3, 4 } },
        { "back, left of the middle of slot 1", { 1, 2, 0, 3, 4 }, format, 259, { 1, 0, 2, 3, 4 } },
        { "thrown into the right half of slot 3", start, format, 600, { 1, 2, 3, 0, 4 } },
        { "thrown into the left half of slot 3", start, format, 530, { 1, 2, 0, 3, 4 } },
        { "Space into the right half of slot 3", start, space, 600, start },
        { "Space into the left half of slot 3", start, space, 587, { 0, 1, 2, 4, 3 } },
        { "Space thrown into slot 0", start, space, 20, { 4, 0, 1, 2, 3 } },
        { "over its own slot", start, format, 20, start },
        { "in the gap between two slots", start, format, 177, start },
        { "a type the order does not hold", { 0, 1, 2, 3, 3 }, space, 20, { 0, 1, 2, 3, 3 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SlotReorder::orderAfterDrag (c.order, slots, { c.centreX, 270 }, c.type), c.expected) << c.what;

    // Above or below the slot row nothing moves either.
    EXPECT_EQ (SlotReorder::orderAfterDrag (start, slots, { 600, 20 }, format), start);
    // Integer halves: 10 + 161 / 2 = 90 and 20 + 427 / 2 = 233.
    EXPECT_EQ (SlotReorder::centreOf ({ 10, 20, 161, 427 }), (Point<int> (90, 233)));
}
} // namespace
