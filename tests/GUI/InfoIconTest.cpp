#include "GUI/InfoIcon.h"

#include "GUI/Stylesheet.h"

#include <gtest/gtest.h>

namespace
{
TEST (InfoIconTest, SignIsDrawnInTheLabelGreyOnATransparentSquare)
{
    const auto picture = InfoIcon::render();
    ASSERT_EQ (picture.getWidth(), InfoIcon::pictureSize);
    ASSERT_EQ (picture.getHeight(), InfoIcon::pictureSize);

    const auto last = InfoIcon::pictureSize - 1;
    for (auto corner : { juce::Point<int> (0, 0), { last, 0 }, { 0, last }, { last, last } })
        EXPECT_EQ (picture.getPixelAt (corner.x, corner.y).getAlpha(), 0);

    // Solid ink in the label grey, the stem of the "i" at the centre below the middle.
    int opaqueInk = 0;
    for (int y = 0; y <= last; ++y)
        for (int x = 0; x <= last; ++x)
            if (picture.getPixelAt (x, y) == Stylesheet::LABEL_COLOR)
                ++opaqueInk;
    EXPECT_GT (opaqueInk, InfoIcon::pictureSize * 2);
    EXPECT_EQ (picture.getPixelAt (InfoIcon::pictureSize / 2, InfoIcon::pictureSize * 3 / 5), Stylesheet::LABEL_COLOR);
}
} // namespace
