/*
 * Turns the selector's and the list's sizes and scale into the rectangles they draw and hit-test,
 * and supplies the wrapping step rules. Most measures are design-pixel constants times the scale,
 * so at scale 1 the numbers are the design's own.
 */
#include "GUI/ModeComboBox/ModeComboGeometry.h"

namespace ModeComboGeometry
{
namespace
{
int nearest (float v)
{
    // Rounds to the nearest integer, so the arrow areas stay on whole pixels at any scale.
    return juce::roundToInt (v);
}

// The card of the list picture within its 185 x 135 design, shadow excluded.
const juce::Rectangle<float> cardProportions (21.0f / 185.0f, 17.0f / 135.0f, 144.0f / 185.0f, 94.0f / 135.0f);
} // namespace

Arrows arrowAreas (float s)
{
    // At scale 1 this gives left (12, 12, 5, 9) and right (147, 12, 5, 9); at scale 1.5 the left
    // area is (18, 18, 8, 14), with 7.5 and 13.5 rounded.
    return { { nearest (12.0f * s), nearest (12.0f * s), nearest (5.0f * s), nearest (9.0f * s) },
             { nearest (147.0f * s), nearest (12.0f * s), nearest (5.0f * s), nearest (9.0f * s) } };
}

juce::Rectangle<int> activeArea (juce::Rectangle<int> arrowArea)
{
    // The growth is truncated: a 5-wide arrow grows by 2 on each side, so its 5 x 9 area becomes 9
    // x 13.
    const auto grow = (int) ((float) arrowArea.getWidth() * 0.5f);
    return arrowArea.expanded (grow);
}

juce::Rectangle<int> middleArea (int width, int height, float s)
{
    // The inset is truncated. At scale 1, a selector 160 wide gives (27, 0, 106, height); a width
    // under twice the inset gives an empty area.
    const auto inset = (int) (27.0f * s);
    return { inset, 0, std::max (0, width - 2 * inset), height };
}

juce::Rectangle<int> textArea (int width, int height, float s)
{
    return { 0, 0, width, std::max (0, height - (int) (7.0f * s)) };
}

juce::Rectangle<int> listBounds (juce::Rectangle<int> selector, float s)
{
    // Example at scale 1, with the selector at (0, 0, 160, 30): x = (160 - 185) / 2 = -12 with
    // truncating division, and y = 56 + (30 - 135) / 2 = 4.
    const auto w = (int) (185.0f * s);
    const auto h = (int) (135.0f * s);
    return { selector.getX() + (selector.getWidth() - w) / 2, selector.getY() + (int) (56.0f * s) + (selector.getHeight() - h) / 2,
             w, h };
}

std::array<Dot, 4> dots (int width, int height, float s, int selectedIndex)
{
    const auto w = (float) width;
    const auto h = (float) height;
    // The strip is a proportion of the selector's own size, not a multiple of the scale; only the
    // dot sizes are scaled.
    auto strip = juce::Rectangle<float> (0.419875f * w, 0.6666667f * h, 0.15625f * w, 0.11904762f * h);
    const auto slotWidth = strip.getWidth() / 4.0f;

    std::array<Dot, 4> result;
    for (int i = 0; i < 4; ++i)
    {
        const auto slot = strip.removeFromLeft (slotWidth);
        const auto large = i == selectedIndex;
        // Large dots are 4 units square and small ones 2, each centred in its quarter of the
        // strip; an index outside 0..3 leaves all four small.
        const auto side = (large ? 4.0f : 2.0f) * s;
        result[(size_t) i] = { juce::Rectangle<float> (side, side).withCentre (slot.getCentre()), large };
    }
    return result;
}

int nextIndex (int selectedIndex, int numItems) noexcept
{
    if (numItems <= 0)
        return -1;
    // Example with 4 items: 3 gives 0, and -1 also gives 0.
    return selectedIndex < 0 ? 0 : (selectedIndex + 1) % numItems;
}

int previousIndex (int selectedIndex, int numItems) noexcept
{
    if (numItems <= 0)
        return -1;
    // Example with 4 items: 0 gives 3, -1 gives 3 and 2 gives 1; an index past the end, such as 6,
    // is clamped to 4 and gives 3.
    return selectedIndex < 1 ? numItems - 1 : std::min (selectedIndex, numItems) - 1;
}

juce::Rectangle<float> listCardArea (int width, int height)
{
    // At 185 x 135 this is (21, 17, 144, 94); at other sizes each proportion scales with the size.
    return juce::Rectangle<int> (width, height).toFloat().getProportion (cardProportions);
}

juce::Rectangle<float> rowBounds (int width, int height, float s, int numRows, int row)
{
    if (numRows <= 0 || row < 0 || row >= numRows)
        return {};

    auto area = listCardArea (width, height);
    // Example at 185 x 135 and scale 1: trimming 6 at the top and 6 at the bottom leaves y 23 and
    // height 82, so 4 rows are 20.5 tall each and row 1 starts at 43.5.
    area = area.withTrimmedTop (6.0f * s);
    area.setHeight (std::max (0.0f, area.getHeight() - 6.0f * s));

    const auto rowHeight = area.getHeight() / (float) numRows;
    return { area.getX(), area.getY() + (float) row * rowHeight, area.getWidth(), rowHeight };
}

int rowAt (juce::Point<float> position, int width, int height, float s, int numRows)
{
    // The rows touch each other, so only points above, below or beside the inner area miss; a
    // point on a shared edge belongs to the lower row.
    for (int i = 0; i < numRows; ++i)
        if (rowBounds (width, height, s, numRows, i).contains (position))
            return i;
    return -1;
}

juce::Rectangle<float> checkmarkBox (juce::Rectangle<float> row, float s)
{
    // The x centre is fixed in list units and ignores the row's x; only the vertical position
    // follows the row.
    return juce::Rectangle<float> (120.09f * s, 6.49f * s).withCentre ({ 144.575f * s, row.getCentreY() });
}
} // namespace ModeComboGeometry
