/*
 * Tests PanelGeometry's pure functions without any window: where each part of a module panel
 * stands at several sizes, how design coordinates are rounded, which frame of the background strip
 * a module uses for a given user order, which help area a point falls in, and which mode help text
 * applies. Float parts are compared within a small tolerance and integer parts exactly.
 */
#include "GUI/DruboModuleComponent/PanelGeometry.h"

#include <gtest/gtest.h>

namespace
{
using juce::Rectangle;
namespace P = PanelGeometry;

TEST (PanelGeometryTest, PartsStandWhereThePanelDesignPutsThemAtScaleOneAndTwo)
{
    struct Case
    {
        int width, height;
        float scale;
        P::Layout expected;
    };
    // At 160 x 426 and scale 1 the parts stand at design coordinates; at 320 x 852 and scale 2
    // every value doubles.
    const Case cases[] {
        { 160, 426, 1.0f,
          { { 33.0f, 6.0f, 80.0f, 18.0f }, { 44.0f, 69.0f, 72.0f, 42.0f }, { 29, 405, 97, 14 }, { 140, 405, 12, 12 },
            { 147, 8, 5, 16 }, { 4, 4, 24, 24 }, { 4, 75, 24, 24 }, { 95, 80, 57, 15 }, { 6.0f, 3.5f, 20.0f, 26.0f },
            { 116.0f, 3.0f, 31.0f, 31.0f } } },
        { 320, 852, 2.0f,
          { { 66.0f, 12.0f, 160.0f, 36.0f }, { 88.0f, 138.0f, 144.0f, 84.0f }, { 58, 810, 194, 28 }, { 280, 810, 24, 24 },
            { 294, 16, 10, 32 }, { 8, 8, 48, 48 }, { 8, 150, 48, 48 }, { 190, 160, 114, 30 }, { 12.0f, 7.0f, 40.0f, 52.0f },
            { 232.0f, 6.0f, 62.0f, 62.0f } } },
        // Scale 0.75: halves round to even, truncated parts stay truncated.
        { 120, 320, 0.75f,
          { { 24.75f, 4.507042f, 60.0f, 13.521127f }, { 33.0f, 51.0f, 54.0f, 31.0f }, { 21, 303, 73, 10 }, { 105, 304, 9, 9 },
            { 110, 6, 4, 12 }, { 3, 3, 18, 18 }, { 3, 56, 18, 18 }, { 71, 60, 43, 11 }, { 4.5f, 2.629108f, 15.0f, 19.530516f },
            { 87.0f, 2.253521f, 23.25f, 23.286385f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto l = P::layout (c.width, c.height, c.scale);
        const auto& e = c.expected;
        // Float rectangles are compared within 1e-4 on each side, because the scaled layout does
        // not give exact values.
        const auto near = [] (Rectangle<float> a, Rectangle<float> b)
        {
            return std::abs (a.getX() - b.getX()) < 1e-4f && std::abs (a.getY() - b.getY()) < 1e-4f
                   && std::abs (a.getWidth() - b.getWidth()) < 1e-4f && std::abs (a.getHeight() - b.getHeight()) < 1e-4f;
        };
        EXPECT_PRED2 (near, l.title, e.title);
        EXPECT_PRED2 (near, l.modeImage, e.modeImage);
        EXPECT_EQ (l.advancedToggle, e.advancedToggle);
        EXPECT_EQ (l.reset, e.reset);
        EXPECT_EQ (l.meter, e.meter);
        EXPECT_EQ (l.power, e.power);
        EXPECT_EQ (l.multi, e.multi);
        EXPECT_EQ (l.multibandMode, e.multibandMode);
        EXPECT_PRED2 (near, l.powerShadow, e.powerShadow);
        EXPECT_PRED2 (near, l.outKnobShadow, e.outKnobShadow);
    }
}

TEST (PanelGeometryTest, RelativeBoundsRoundHalvesToEven)
{
    // A knob at x 34.5 in the design: 34 at scale 1, 69 at scale 2.
    EXPECT_EQ (P::relative (160, 426, { 34.5f, 200.0f, 91.0f, 59.0f }), Rectangle<int> (34, 200, 91, 59));
    EXPECT_EQ (P::relative (320, 852, { 34.5f, 200.0f, 91.0f, 59.0f }), Rectangle<int> (69, 400, 182, 118));
    // A zero-sized panel maps every part to an empty rectangle.
    EXPECT_EQ (P::relative (0, 0, { 34.5f, 200.0f, 91.0f, 59.0f }), Rectangle<int>());
}

TEST (PanelGeometryTest, BackgroundFrameIsTheTypesPlaceInTheUsersOrder)
{
    const auto order = [] (std::initializer_list<int> types)
    {
        juce::Array<juce::var> a;
        for (auto t : types)
            a.add (t);
        return a;
    };

    struct Case
    {
        juce::Array<juce::var> order;
        int type, frame;
    };
    const Case cases[] {
        { order ({ 0, 1, 2, 3, 4 }), 0, 0 },
        { order ({ 0, 1, 2, 3, 4 }), 4, 4 },
        { order ({ 1, 2, 4, 0, 3 }), 0, 3 },
        { order ({ 1, 2, 4, 0, 3 }), 3, 4 },
        { order ({ 1, 2 }), 0, 0 },               // absent: the first position
        { order ({}), 2, 0 },
        { order ({ 9, 9, 9, 9, 9, 9, 2 }), 2, 4 }, // beyond the rack: the last position
    };
    for (const auto& c : cases)
        EXPECT_EQ (P::backgroundFrame (c.order, c.type), c.frame) << "type " << c.type;

    // The strip is cut into frames a fifth of its height: 4260 / 5 = 852, so frame 3 starts at 3 *
    // 852 = 2556.
    EXPECT_EQ (P::frameSource (320, 4260, 0), Rectangle<int> (0, 0, 320, 852));
    EXPECT_EQ (P::frameSource (320, 4260, 3), Rectangle<int> (0, 2556, 320, 852));
    // 4262 / 5 truncates to 852, so the two spare rows are never shown.
    EXPECT_EQ (P::frameSource (320, 4262, 4), Rectangle<int> (0, 3408, 320, 852)); // integer division
}

TEST (PanelGeometryTest, HotAreasIncludeTheirLeftAndTopEdgesOnly)
{
    const auto l = P::layout (160, 426, 1.0f); // title (33, 6, 80, 18), mode picture (44, 69, 72, 42)
    struct Case
    {
        juce::Point<int> point;
        P::HelpArea area;
    };
    // The title spans x 33 to 112 and y 6 to 23: its right edge 113 and bottom edge 24 are
    // outside, as is x 32.
    const Case cases[] {
        { { 33, 6 }, P::HelpArea::title },       { { 112, 23 }, P::HelpArea::title },
        { { 113, 10 }, P::HelpArea::none },      { { 50, 24 }, P::HelpArea::none },
        { { 32, 10 }, P::HelpArea::none },       { { 44, 69 }, P::HelpArea::modeImage },
        { { 115, 110 }, P::HelpArea::modeImage }, { { 116, 80 }, P::HelpArea::none },
        { { 60, 111 }, P::HelpArea::none },      { { 80, 300 }, P::HelpArea::none },
    };
    for (const auto& c : cases)
        EXPECT_EQ (P::helpAreaAt (l, c.point), c.area) << c.point.toString();
}

TEST (PanelGeometryTest, ModeHelpTextExistsOnlyForTheFourModes)
{
    const std::array<juce::String, 4> texts { "a", "b", "c", "d" };
    // Indices 0 to 3 give their text; anything outside gives an empty string.
    EXPECT_EQ (P::modeHelpText (texts, 0), "a");
    EXPECT_EQ (P::modeHelpText (texts, 3), "d");
    EXPECT_EQ (P::modeHelpText (texts, -1), "");
    EXPECT_EQ (P::modeHelpText (texts, 4), "");
}
} // namespace
