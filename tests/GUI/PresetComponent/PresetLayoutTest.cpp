/*
 * Checks the pure geometry of PresetLayout and the category rules of PresetBrowserRules, with no
 * window or processor. Layout cases are literal pixel rectangles for the bar, the browser's two
 * lists and their rows at scale 1 and 2, so any change of layout must be matched here. The rules
 * cases pin how the category list is ordered and which category the browser moves to when the
 * current preset changes.
 */
#include "GUI/PresetComponent/PresetBrowserRules.h"
#include "GUI/PresetComponent/PresetLayout.h"

#include <gtest/gtest.h>

namespace
{
namespace L = PresetLayout;
namespace R = PresetBrowserRules;
using juce::Rectangle;

TEST (PresetLayoutTest, BarAtScaleOneAndTwo)
{
    struct Case
    {
        int width, height;
        float scale;
        Rectangle<int> previous, next, star, text;
        Rectangle<float> search;
    };
    // Arrows take only width and height, star and text also take the scale, and the magnifier
    // takes only the scale, so it is (249, 5, 13, 13) at both widths 273 and 150.
    const Case cases[] {
        { 273, 25, 1.0f, { 14, 8, 5, 9 }, { 32, 8, 5, 9 }, { 49, 0, 24, 24 }, { 76, 0, 173, 25 }, { 249.0f, 5.0f, 13.0f, 13.0f } },
        { 546, 50, 2.0f, { 28, 15, 10, 18 }, { 64, 15, 10, 18 }, { 98, 1, 48, 48 }, { 152, 0, 346, 50 }, { 498.0f, 10.0f, 26.0f, 26.0f } },
        // Narrower than its text column: the name starts at the left edge.
        { 150, 25, 1.0f, { 8, 8, 3, 9 }, { 18, 8, 3, 9 }, { 22, 0, 24, 24 }, { 0, 0, 126, 25 }, { 249.0f, 5.0f, 13.0f, 13.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EXPECT_EQ (L::previousArrowArea (c.width, c.height), c.previous);
        EXPECT_EQ (L::nextArrowArea (c.width, c.height), c.next);
        EXPECT_EQ (L::barStarBounds (c.width, c.height, c.scale), c.star);
        EXPECT_EQ (L::barTextArea (c.width, c.height, c.scale), c.text);
        EXPECT_EQ (L::searchIconArea (c.scale), c.search);
    }
    // Twenty pixels leave no room for text, and the width is clamped to 0.
    EXPECT_EQ (L::barTextArea (20, 25, 1.0f), (Rectangle<int> (0, 0, 0, 25))) << "no negative width";
}

TEST (PresetLayoutTest, ArrowsTakeClicksHalfAPixelFurtherThanTheyLightUp)
{
    const Rectangle<int> arrow (14, 8, 5, 9); // the previous arrow at scale 1
    // The hover area is the arrow grown by 2 whole pixels on each side.
    EXPECT_EQ (L::arrowHoverArea (arrow), (Rectangle<int> (12, 6, 9, 13)));

    struct Case
    {
        float x, y;
        bool click, hover;
    };
    // The click reach extends 2.5 past each edge, inclusive at left and top, exclusive at right
    // and bottom: x from 11.5 to before 21.5, y from 5.5 to before 19.5. Points in that band but
    // outside the hover area click without lighting.
    const Case cases[] {
        { 16.0f, 12.0f, true, true },   // on the arrow
        { 11.5f, 12.0f, true, false },  // 2.5 left: clicks, not lit
        { 11.4f, 12.0f, false, false }, // beyond
        { 12.0f, 12.0f, true, true },
        { 21.4f, 12.0f, true, false },  // right edge: x + 1.5 w is outside
        { 21.5f, 12.0f, false, false },
        { 16.0f, 5.5f, true, false },   // above
        { 16.0f, 19.4f, true, false },  // below
        { 16.0f, 19.5f, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        EXPECT_EQ (L::arrowTakesClick (arrow, { c.x, c.y }), c.click);
        // Point::toInt truncates, so 11.5 becomes 11, left of the hover area's 12, and 21.4
        // becomes 21, its exclusive right edge.
        EXPECT_EQ (L::arrowHoverArea (arrow).contains (juce::Point<float> (c.x, c.y).toInt()), c.hover);
    }
}

TEST (PresetLayoutTest, ChangedMarkFollowsTheNameWithoutASpace)
{
    EXPECT_EQ (L::barText ("BA Default", false), "BA Default");
    EXPECT_EQ (L::barText ("BA Default", true), "BA Default*");
    // The mark is added even to No Preset.
    EXPECT_EQ (L::barText ("No Preset", true), "No Preset*");
}

TEST (PresetLayoutTest, BrowserListsRowsAndColumns)
{
    // 358 x 358 at scale 1: thirteen rows of 26 in each list.
    EXPECT_EQ (L::categoryListBounds (358, 358), (Rectangle<int> (0, 14, 125, 344)));
    EXPECT_EQ (L::presetListBounds (358, 358), (Rectangle<int> (125, 14, 233, 344)));
    // Row height is the list height over thirteen, rounded down: 344 / 13 is 26.46, giving 26; 688
    // / 13 is 52.9, giving 52; 5 still gives 1.
    EXPECT_EQ (L::rowHeight (344), 26);
    EXPECT_EQ (L::categoryListBounds (716, 716), (Rectangle<int> (0, 28, 250, 688)));
    EXPECT_EQ (L::presetListBounds (716, 716), (Rectangle<int> (250, 28, 466, 688)));
    EXPECT_EQ (L::rowHeight (688), 52);
    EXPECT_EQ (L::rowHeight (5), 1);
    EXPECT_EQ (L::categoryColumnRight (1.0f), 125);
    // 125 x 1.5 is 187.5, expected as 187.
    EXPECT_EQ (L::categoryColumnRight (1.5f), 187);

    EXPECT_EQ (L::categoryNameArea (125, 26), (Rectangle<int> (22, 0, 82, 26)));
    EXPECT_EQ (L::categoryArrowArea (125, 26), (Rectangle<float> (104.0f, 9.0f, 6.0f, 8.0f)));
    EXPECT_EQ (L::categoryArrowArea (250, 52), (Rectangle<float> (208.0f, 18.0f, 12.0f, 16.0f)));
    EXPECT_EQ (L::dividerArea (125, 26), (Rectangle<float> (0.0f, 25.0f, 125.0f, 2.0f)));

    struct Row
    {
        int width, height;
        Rectangle<int> star, text;
        Rectangle<float> check;
    };
    // Width 225 is 233 less the 8-pixel scroll bar.
    const Row rows[] {
        { 233, 26, { 13, 1, 24, 24 }, { 45, 0, 165, 26 }, { 210.0f, 9.755f, 8.15f, 6.49f } },
        { 466, 52, { 26, 2, 48, 48 }, { 90, 0, 330, 52 }, { 420.0f, 19.51f, 16.3f, 12.98f } },
        // A scroll bar takes 8 pixels: everything shrinks with the row.
        { 225, 26, { 13, 1, 23, 23 }, { 43, 0, 159, 26 }, { 202.79f, 9.867f, 7.870f, 6.267f } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.width);
        const auto star = L::rowStarBounds (r.width, r.height);
        EXPECT_EQ (star, r.star);
        const auto text = L::rowTextArea (r.width, r.height, star);
        EXPECT_EQ (text, r.text);
        const auto check = L::checkmarkArea (r.width, r.height);
        // The check mark areas are fractional, so they are compared within 0.01.
        EXPECT_NEAR (check.getX(), r.check.getX(), 0.01f);
        EXPECT_NEAR (check.getY(), r.check.getY(), 0.01f);
        EXPECT_NEAR (check.getWidth(), r.check.getWidth(), 0.01f);
        EXPECT_NEAR (check.getHeight(), r.check.getHeight(), 0.01f);
        // The name never reaches under the star or into the check mark's column.
        EXPECT_GE (text.getX(), star.getRight());
        EXPECT_LE ((float) text.getRight(), check.getX());
    }
}

TEST (PresetBrowserRulesTest, CategoriesInDisplayOrder)
{
    struct Case
    {
        juce::StringArray library, shown;
    };
    // All, Favourites and User come first; the rest keep their order from the library list, and
    // names differing only in case stay separate.
    const Case cases[] {
        // An empty library still has the three fixed entries.
        { { "All", "User" }, { "All", "Favourites", "User" } },
        { { "All", "Basic", "Drums", "User", "ambient" }, { "All", "Favourites", "User", "Basic", "Drums", "ambient" } },
        // Case twins are two categories, upper case first.
        { { "All", "Drums", "User", "drums" }, { "All", "Favourites", "User", "Drums", "drums" } },
        // A real folder "Favourites" is listed once; "favourites" is another category.
        { { "All", "Favourites", "User", "favourites" }, { "All", "Favourites", "User", "favourites" } },
        { { "All", "Loose.kqp", "User", "Zed", "user" }, { "All", "Favourites", "User", "Loose.kqp", "Zed", "user" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (R::displayOrder (c.library), c.shown) << c.library.joinIntoString (", ");

    // A row past the end or below zero gives an empty name.
    EXPECT_EQ (R::nameAt ({ "All", "Favourites" }, 2), "");
    EXPECT_EQ (R::nameAt ({ "All", "Favourites" }, -1), "");
}

TEST (PresetBrowserRulesTest, FollowingTheCurrentPreset)
{
    const juce::StringArray cats { "All", "Favourites", "User", "Basic", "Drums", "drums" };
    const int numLibrary = 5; // "All" and four library categories

    struct Case
    {
        const char* what;
        int selectedRow;
        const char* category;
        bool favourite;
        const char* shown;
        int rowToSelect;
    };
    // All is kept for any preset, and Favourites only for a favourite; just these give rowToSelect
    // -1. Otherwise the preset's own category is shown and its row in `cats` returned, matched by
    // exact name first and ignoring case only when no exact name exists; an unlisted category
    // falls back to All at row 0.
    const Case cases[] {
        { "All stays", 0, "Basic", false, "All", -1 },
        { "All stays for a favourite too", 0, "Basic", true, "All", -1 },
        { "Favourites stays for a favourite", 1, "Basic", true, "Favourites", -1 },
        { "Favourites left for another", 1, "Basic", false, "Basic", 3 },
        { "own category from another", 2, "Drums", false, "Drums", 4 },
        { "own category already shown", 3, "Basic", true, "Basic", 3 },
        { "exact twin, upper case", 3, "Drums", false, "Drums", 4 },
        { "exact twin, lower case", 3, "drums", false, "drums", 5 },
        { "case ignored only without an exact match", 2, "BASIC", false, "Basic", 3 },
        { "unlisted category: All", 3, "No Preset", false, "All", 0 },
        { "nothing selected", -1, "User", false, "User", 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto choice = R::follow (cats, c.selectedRow, c.category, c.favourite, numLibrary);
        EXPECT_EQ (choice.category, c.shown);
        EXPECT_EQ (choice.rowToSelect, c.rowToSelect);
    }
}
} // namespace
