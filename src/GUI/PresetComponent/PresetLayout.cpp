/*
 * Turns the bar's and the browser's sizes into pixel rectangles: the bar's arrows, star, text and
 * magnifier, the browser's two lists, and the parts of each category and preset row. Most
 * positions are design fractions multiplied by the current width or height and rounded; row parts
 * use a scale of row width over design width. barText also fits the preset name into a width by a
 * binary search over its length.
 */
#include "GUI/PresetComponent/PresetLayout.h"

#include "GUI/ModeComboBox/ModeComboGeometry.h"

namespace PresetLayout
{
namespace
{
// Fractions of the bar's 273 x 25 design.
constexpr float previousArrowX = 0.05128205f;
constexpr float nextArrowX = 0.11721612f;
constexpr float arrowY = 0.3f;
constexpr float arrowWidth = 0.018315019f;
constexpr float arrowHeight = 0.36f;
constexpr float starAreaX = 0.2014652f;
constexpr float starAreaY = 0.28f;
constexpr float starAreaWidth = 0.043956045f;
constexpr float starAreaHeight = 0.4332f;
constexpr float starButtonSide = 24.0f;
constexpr float textColumn = 197.0f;
constexpr float searchColumn = 24.0f;

// Fractions of the browser's 358 x 358 design.
constexpr float listsY = 7.0f / 179.0f;
constexpr float listsHeight = 172.0f / 179.0f;
constexpr float categoryColumn = 125.0f / 358.0f;
constexpr float presetColumn = 233.0f / 358.0f;
constexpr int visibleRows = 13;

constexpr float categoryRowDesignWidth = 125.0f;
constexpr float presetRowDesignWidth = 233.0f;

juce::Rectangle<int> relative (float x, float y, float w, float h, float width, float height)
{
    // Each value is rounded on its own, so the right edge can sit a pixel away from the rounded x
    // + w.
    return { juce::roundToInt (x * width), juce::roundToInt (y * height), juce::roundToInt (w * width), juce::roundToInt (h * height) };
}

juce::Rectangle<int> arrowArea (float x, int width, int height)
{
    return relative (x, arrowY, arrowWidth, arrowHeight, (float) width, (float) height);
}

// A square button of this side centred on a rectangle, each value rounded.
juce::Rectangle<int> squareCentredOn (juce::Rectangle<float> area, float side)
{
    const auto centre = area.getCentre();
    // For centre (20, 12) and side 24: (8, 0, 24, 24).
    return { juce::roundToInt (centre.x - side / 2.0f), juce::roundToInt (centre.y - side / 2.0f), juce::roundToInt (side),
             juce::roundToInt (side) };
}
} // namespace

juce::Rectangle<int> previousArrowArea (int width, int height)
{
    return arrowArea (previousArrowX, width, height);
}

juce::Rectangle<int> nextArrowArea (int width, int height)
{
    return arrowArea (nextArrowX, width, height);
}

bool arrowTakesClick (juce::Rectangle<int> area, juce::Point<float> p)
{
    // The click zone reaches half the arrow's width past every edge, left and top inclusive, right
    // and bottom exclusive; for (14, 8, 5, 9), x runs from 11.5 up to 21.5 and y from 5.5 up to
    // 19.5.
    const auto half = (float) area.getWidth() / 2.0f;
    const auto x = (float) area.getX(), y = (float) area.getY();
    return x - half <= p.x && p.x < (float) area.getRight() + half && y - half <= p.y && p.y < (float) area.getBottom() + half;
}

juce::Rectangle<int> arrowHoverArea (juce::Rectangle<int> area)
{
    // The same reach as a mode selector's arrows.
    return ModeComboGeometry::activeArea (area);
}

juce::Rectangle<int> barStarBounds (int width, int height, float scale)
{
    const auto w = (float) width, h = (float) height;
    // The star's side follows the scale only, not the bar's size; only its centre follows the
    // design fractions.
    return squareCentredOn ({ starAreaX * w, starAreaY * h, starAreaWidth * w, starAreaHeight * h }, starButtonSide * scale);
}

juce::Rectangle<int> barTextArea (int width, int height, float scale)
{
    const auto w = (float) width;
    // The text takes the right-hand 197s pixels, at most the whole width, less 24s for the
    // magnifier; width 273 at scale 1 gives x 76 and width 173.
    const auto column = juce::jmin (w, textColumn * scale);
    return { juce::roundToInt (w - column), 0, juce::roundToInt (juce::jmax (0.0f, column - searchColumn * scale)), height };
}

juce::Rectangle<float> searchIconArea (float scale)
{
    // Fixed design coordinates times the scale, independent of the bar's width.
    return { 249.0f * scale, 5.0f * scale, 13.0f * scale, 13.0f * scale };
}

juce::String barText (const juce::String& presetName, bool isChanged)
{
    return isChanged ? presetName + "*" : presetName;
}

juce::String barText (const juce::String& presetName, bool isChanged, const juce::Font& font, float maxWidth)
{
    const auto whole = barText (presetName, isChanged);

    if (font.getStringWidthFloat (whole) <= maxWidth)
        return whole;

    // The longest start of the name that fits with the ellipsis and the mark.
    int low = 0, high = presetName.length();

    // Binary search for the longest fitting prefix: mid rounds up so that low = mid always shrinks
    // the range, and if no prefix fits, low stays 0 and only the ellipsis and any mark remain.
    while (low < high)
    {
        const auto mid = (low + high + 1) / 2;

        // trimEnd keeps a space from standing before the ellipsis.
        if (font.getStringWidthFloat (barText (presetName.substring (0, mid).trimEnd() + "...", isChanged)) <= maxWidth)
            low = mid;
        else
            high = mid - 1;
    }

    return barText (presetName.substring (0, low).trimEnd() + "...", isChanged);
}

juce::Rectangle<int> categoryListBounds (int width, int height)
{
    return relative (0.0f, listsY, categoryColumn, listsHeight, (float) width, (float) height);
}

juce::Rectangle<int> presetListBounds (int width, int height)
{
    // Starts where the category list ends and shares its y and height.
    return relative (categoryColumn, listsY, presetColumn, listsHeight, (float) width, (float) height);
}

int rowHeight (int listHeight)
{
    // Integer division, at least 1: a 344-pixel list gives 26-pixel rows.
    return juce::jmax (1, listHeight / visibleRows);
}

int categoryColumnRight (float scale)
{
    return (int) (categoryRowDesignWidth * scale);
}

juce::Rectangle<int> categoryNameArea (int rowWidth, int height)
{
    return relative (0.176f, 0.0f, 0.656f, 1.0f, (float) rowWidth, (float) height);
}

juce::Rectangle<float> categoryArrowArea (int rowWidth, int height)
{
    // Row parts scale by row width over design width and are centred vertically.
    const auto s = (float) rowWidth / categoryRowDesignWidth;
    return { 104.0f * s, ((float) height - 8.0f * s) / 2.0f, 6.0f * s, 8.0f * s };
}

juce::Rectangle<float> dividerArea (int rowWidth, int height)
{
    // Two pixels tall from one above the bottom, so it reaches one pixel past the row.
    return { 0.0f, (float) height - 1.0f, (float) rowWidth, 2.0f };
}

float presetRowScale (int rowWidth)
{
    return (float) rowWidth / presetRowDesignWidth;
}

juce::Rectangle<int> rowStarBounds (int rowWidth, int height)
{
    const auto s = presetRowScale (rowWidth);
    return squareCentredOn ({ 19.0f * s, ((float) height - 10.0f * s) / 2.0f, 12.0f * s, 10.0f * s }, starButtonSide * s);
}

juce::Rectangle<int> rowTextArea (int rowWidth, int height, juce::Rectangle<int> starBounds)
{
    const auto s = presetRowScale (rowWidth);
    // Text runs from 8s right of the star to 210s, where the checkmark begins; if they cross, the
    // width is 0 at the right end.
    const auto left = (int) ((float) starBounds.getRight() + 8.0f * s);
    const auto right = (int) (210.0f * s);
    return { juce::jmin (left, right), 0, juce::jmax (0, right - left), height };
}

juce::Rectangle<float> checkmarkArea (int rowWidth, int height)
{
    const auto s = presetRowScale (rowWidth);
    return { 210.0f * s, ((float) height - 6.49f * s) / 2.0f, 8.15f * s, 6.49f * s };
}
} // namespace PresetLayout
