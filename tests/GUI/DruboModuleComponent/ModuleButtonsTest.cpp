/*
 * Tests ButtonGeometry's pure helpers that size and colour the lamp, the effect/gain pill and the
 * advanced switch, then the PowerButton, ResetButton and AdvancedToggleButton components built on
 * them. Geometry tests compare rectangles and colours exactly for given sizes, states and scales.
 * Component tests paint snapshots and compare single pixels within a small tolerance, or send
 * clicks through a guitest::ControlWindow. The last test adds a test processor's parameters to a
 * tree, so the advanced toggle can be checked in both directions: parameter to button and click to
 * parameter.
 */
#include "GUI/DruboModuleComponent/ModuleButtons.h"

#include "GUI/ControlWindow.h"
#include "GUI/DruboModuleComponent/ButtonGeometry.h"
#include "GUI/Stylesheet.h"
#include "PRM/ParameterTestProcessor.h"
#include "PluginProcessor/ParameterTable.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

namespace
{
using juce::Colour;
using juce::Rectangle;
namespace B = ButtonGeometry;

// Any two colours serve; these are Format's. Literal, so that they exist before the tests run.
const Colour normal (0xffa199b5);
// Hover colour for the lamp and pill; grey is the colour lampLook gives an off lamp that is not
// hovered, or that is pressed.
const Colour hover (0xffb5accb);
const Colour grey (0xffbfbfbf);

// The inset is a quarter of the width on both axes, and the height loses twice that inset.
TEST (ButtonGeometryTest, LampInsetComesFromTheWidthOnBothAxes)
{
    struct Case
    {
        int width, height;
        Rectangle<int> lamp;
    };
    const Case cases[] {
        { 24, 24, { 6, 6, 12, 12 } },
        { 48, 48, { 12, 12, 24, 24 } },
        { 40, 24, { 10, 10, 20, 4 } }, // not square: the width's quarter on both axes
        { 24, 10, { 6, 6, 12, 0 } },
        { 3, 3, { 0, 0, 3, 3 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (B::lampBounds (c.width, c.height), c.lamp) << c.width << " x " << c.height;
}

TEST (ButtonGeometryTest, LampColourFollowsStateAndPointer)
{
    struct Case
    {
        bool on, highlighted, down;
        Colour fill;
        Rectangle<float> outline;
    };
    // For a 24 x 24 button the lamp is (6, 6, 12, 12): an on lamp outlines it half a pixel inside,
    // an off lamp on its edge.
    const Rectangle<float> inside (6.5f, 6.5f, 11.0f, 11.0f), edge (6.0f, 6.0f, 12.0f, 12.0f);
    const Case cases[] {
        { true, false, false, normal, inside },
        { true, true, false, hover, inside },
        { true, true, true, normal, inside },
        { false, false, false, grey.withAlpha ((juce::uint8) 128), edge },
        { false, true, false, normal.withAlpha ((juce::uint8) 128), edge }, // module colour at half alpha
        { false, true, true, grey.withAlpha ((juce::uint8) 128), edge },    // grey again while pressed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.on) + juce::String ((int) c.highlighted) + juce::String ((int) c.down));
        const auto look = B::lampLook (c.on, c.highlighted, c.down, normal, hover, 24, 24, 1.0f);
        EXPECT_EQ (look.fill, c.fill);
        EXPECT_EQ (look.outline, c.outline);
    }
}

TEST (ButtonGeometryTest, PillNarrowsWhenOnAndSwitchKeepsItsProportions)
{
    // Off, the pill fills the button; on, it loses 7 pixels at each end: 57 - 14 = 43.
    EXPECT_EQ (B::pillBounds (false, 57, 15, 1.0f), (Rectangle<float> (0.0f, 0.0f, 57.0f, 15.0f)));
    EXPECT_EQ (B::pillBounds (true, 57, 15, 1.0f), (Rectangle<float> (7.0f, 0.0f, 43.0f, 15.0f)));
    // At scale 2 the end inset doubles to 14: 114 - 28 = 86.
    EXPECT_EQ (B::pillBounds (true, 114, 30, 2.0f), (Rectangle<float> (14.0f, 0.0f, 86.0f, 30.0f)));
    EXPECT_EQ (B::pillText (false), "Effect");
    EXPECT_EQ (B::pillText (true), "Gain");
    // pillColour gives the hover colour for (true, false) and the normal colour for (true, true).
    EXPECT_EQ (B::pillColour (true, false, normal, hover), hover);
    EXPECT_EQ (B::pillColour (true, true, normal, hover), normal);

    // The switch graphic is 22 x 12 units, centred, whatever the button's size.
    struct Case
    {
        int width, height;
        float scale;
        Rectangle<int> background;
        Rectangle<float> dotOff, dotOn;
    };
    // Centring: (97 - 22) / 2 = 37.5 gives x 37 and (14 - 12) / 2 gives y 1. The off dot is the
    // background inset by one unit, 10 wide; the on dot sits at the right, 37 + 22 - 1 - 11 = 47,
    // and is 11 wide.
    const Case cases[] {
        { 97, 14, 1.0f, { 37, 1, 22, 12 }, { 38.0f, 2.0f, 10.0f, 10.0f }, { 47.0f, 2.0f, 11.0f, 10.0f } },
        { 194, 28, 2.0f, { 75, 2, 44, 24 }, { 77.0f, 4.0f, 20.0f, 20.0f }, { 95.0f, 4.0f, 22.0f, 20.0f } },
        { 146, 21, 1.5f, { 56, 1, 33, 18 }, { 57.5f, 2.5f, 15.0f, 15.0f }, { 71.0f, 2.5f, 16.5f, 15.0f } },
        { 10, 6, 1.0f, { -6, -3, 22, 12 }, { -5.0f, -2.0f, 10.0f, 10.0f }, { 4.0f, -2.0f, 11.0f, 10.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto background = B::toggleBackground (c.width, c.height, c.scale);
        EXPECT_EQ (background, c.background);
        EXPECT_EQ (B::toggleDot (background, false, c.scale), c.dotOff);
        EXPECT_EQ (B::toggleDot (background, true, c.scale), c.dotOn);
    }

    // The dot never outgrows a background too small for it.
    EXPECT_EQ (B::toggleDot ({ 0, 0, 6, 4 }, true, 1.0f), (Rectangle<float> (1.0f, 1.0f, 4.0f, 2.0f)));

    // The label of the page in view is drawn in full, the other dimmed.
    const auto dimmed = Stylesheet::LABEL_COLOR.withAlpha ((juce::uint8) 128);
    EXPECT_EQ (B::toggleLabelColour (false, false), Stylesheet::LABEL_COLOR);
    EXPECT_EQ (B::toggleLabelColour (true, false), dimmed);
    EXPECT_EQ (B::toggleLabelColour (false, true), dimmed);
    // The label is drawn in full when both flags agree and dimmed to half alpha otherwise.
    EXPECT_EQ (B::toggleLabelColour (true, true), Stylesheet::LABEL_COLOR);
}

class ModuleButtonsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb"; }

    static Colour pixel (juce::Component& c, int x, int y)
    {
        // Paints the whole component into an image, then reads one pixel of it.
        return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (x, y);
    }

    static void expectColour (Colour actual, Colour expected)
    {
        // Alpha within 2 and each channel within 3 allow for rounding in painting; colour channels
        // are not compared for fully transparent expectations, where they carry no meaning.
        EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), 2) << actual.toString();
        if (expected.getAlpha() > 0)
        {
            EXPECT_NEAR (actual.getRed(), expected.getRed(), 3) << actual.toString();
            EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 3) << actual.toString();
            EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 3) << actual.toString();
        }
    }

    juce::ScopedJuceInitialiser_GUI gui;
    guitest::ControlWindow window;
};

TEST_F (ModuleButtonsTest, PowerButtonsPaintTheirStates)
{
    PowerButton lamp (PowerButton::Lamp);
    lamp.onColours = { normal, hover };
    lamp.setSize (24, 24);

    // Through the framework's button states, as the pointer sets them.
    lamp.setToggleState (true, juce::dontSendNotification);
    // Pixel 12, 12 is the centre of the 24 x 24 button, inside the lamp at (6, 6, 12, 12).
    expectColour (pixel (lamp, 12, 12), normal);
    // setState puts the button in the hover and down states without a pointer.
    lamp.setState (juce::Button::buttonOver);
    expectColour (pixel (lamp, 12, 12), hover);
    lamp.setToggleState (false, juce::dontSendNotification);
    expectColour (pixel (lamp, 12, 12), normal.withAlpha ((juce::uint8) 128));
    lamp.setState (juce::Button::buttonDown);
    expectColour (pixel (lamp, 12, 12), grey.withAlpha ((juce::uint8) 128));
    // Pixel 2, 2 lies in the 6 pixel inset, so nothing is painted there.
    expectColour (pixel (lamp, 2, 2), juce::Colours::transparentBlack);

    // The pill fills the button when off and leaves its ends free when on.
    PowerButton pill (PowerButton::EffectGain);
    pill.onColours = { normal, hover };
    pill.setSize (57, 15);
    expectColour (pixel (pill, 3, 7), normal);
    pill.setToggleState (true, juce::dontSendNotification);
    // Pixel 3, 7 lies within the 7 pixel end the pill leaves free when on.
    expectColour (pixel (pill, 3, 7), juce::Colours::transparentBlack);
    expectColour (pixel (pill, 20, 1), normal);

    // Clicking toggles, as for any toggle button.
    window.add (pill, { 20, 20, 57, 15 });
    window.click (window.centreOf (pill));
    // The pill was switched on above, so this click turns it off.
    EXPECT_FALSE (pill.getToggleState());
}

TEST_F (ModuleButtonsTest, ResetButtonActsOnADoubleClickOnly)
{
    ResetButton reset;
    // Triggering on mouse-down does not make a single click count; only a double click acts.
    reset.setTriggeredOnMouseDown (true); // as its panel sets it
    int clicks = 0;
    reset.onClick = [&clicks] { ++clicks; };
    window.add (reset, { 40, 40, 24, 24 });
    const auto centre = window.centreOf (reset);

    window.click (centre);
    window.click (centre);
    // Two separate clicks give no callback.
    EXPECT_EQ (clicks, 0);

    // The framework reports the double click with the second release: one click, no more.
    window.doubleClick (centre);
    EXPECT_EQ (clicks, 1);
    window.moveAway();
    // Moving the pointer away afterwards brings no second callback.
    EXPECT_EQ (clicks, 1);

    // Inside a disabled panel it does nothing.
    window.content().setEnabled (false);
    window.doubleClick (centre);
    // A double click inside a disabled panel is ignored.
    EXPECT_EQ (clicks, 1);
}

TEST_F (ModuleButtonsTest, AdvancedToggleFollowsItsParameterBothWays)
{
    testsupport::ParameterTestProcessor processor;
    const auto records = ParameterTable::build (processor.manager);
    // Adds the built records to the test processor's tree, so "format_advanced" exists there
    // before the toggle is bound to it.
    processor.manager.addParams (records, processor, "Quarvo", nullptr);
    auto& tree = *processor.manager.getAPVTS();

    const ParameterManager::ParamData* advanced = nullptr;
    for (const auto& r : records)
        if (r.paramID == "format_advanced")
            advanced = &r;
    ASSERT_NE (advanced, nullptr);

    AdvancedToggleButton toggle (tree, *advanced);
    EXPECT_EQ (toggle.getName(), advanced->name);
    EXPECT_TRUE (toggle.isBound());
    EXPECT_FALSE (toggle.getToggleState());

    // Setting the parameter with notification updates the bound toggle.
    processor.manager.setValue ("format_advanced", 1.0f, true);
    EXPECT_TRUE (toggle.getToggleState());
    processor.manager.setValue ("format_advanced", 0.0f, true);
    EXPECT_FALSE (toggle.getToggleState());

    window.add (toggle, { 20, 20, 97, 14 });
    window.click (window.centreOf (toggle));
    EXPECT_TRUE (toggle.getToggleState());
    // A click goes the other way and writes 1 to the parameter.
    EXPECT_FLOAT_EQ (processor.manager.getValue ("format_advanced"), 1.0f);
    window.click (window.centreOf (toggle));
    EXPECT_FLOAT_EQ (processor.manager.getValue ("format_advanced"), 0.0f);

    // A record the tree does not know: reported, left unbound, still a working switch.
    testsupport::CapturingLogger log;
    ParameterManager::ParamData unknown;
    unknown.paramID = "format_no_such_page";
    unknown.name = "Nowhere";
    AdvancedToggleButton orphan (tree, unknown);
    // An ID missing from the tree raises an assertion, captured by the logger.
    EXPECT_TRUE (log.sawAssertion());
    EXPECT_FALSE (orphan.isBound());
    window.add (orphan, { 20, 60, 97, 14 });
    window.click (window.centreOf (orphan));
    // Unbound, the toggle still switches on a click; it just has no parameter to write.
    EXPECT_TRUE (orphan.getToggleState());
}
} // namespace
