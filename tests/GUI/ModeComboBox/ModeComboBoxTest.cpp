#include "GUI/ModeComboBox/ModeComboBox.h"

#include "GUI/ControlWindow.h"
#include "GUI/EffectParameters.h"
#include "GUI/ModeComboBox/ModeComboGeometry.h"
#include "GUI/Stylesheet.h"

#include <gtest/gtest.h>

namespace
{
using juce::Point;
using juce::Rectangle;
namespace ComboGeometry = ModeComboGeometry;

TEST (ModeComboGeometryTest, ArrowsListAndTextFollowTheScale)
{
    const auto one = ComboGeometry::arrowAreas (1.0f);
    EXPECT_EQ (one.left, (Rectangle<int> (12, 12, 5, 9)));
    EXPECT_EQ (one.right, (Rectangle<int> (147, 12, 5, 9)));
    const auto two = ComboGeometry::arrowAreas (2.0f);
    EXPECT_EQ (two.left, (Rectangle<int> (24, 24, 10, 18)));
    EXPECT_EQ (two.right, (Rectangle<int> (294, 24, 10, 18)));

    // The left arrow reacts from x 10 to 18 and y 10 to 22, both inclusive.
    EXPECT_EQ (ComboGeometry::activeArea (one.left), (Rectangle<int> (10, 10, 9, 13)));

    EXPECT_EQ (ComboGeometry::listBounds ({ 0, 0, 160, 42 }, 1.0f), (Rectangle<int> (-12, 10, 185, 135)));
    EXPECT_EQ (ComboGeometry::listBounds ({ 30, 50, 320, 84 }, 2.0f), (Rectangle<int> (5, 69, 370, 270)));
    EXPECT_EQ (ComboGeometry::textArea (160, 42, 1.0f), (Rectangle<int> (0, 0, 160, 35)));
    EXPECT_EQ (ComboGeometry::middleArea (160, 42, 1.0f), (Rectangle<int> (27, 0, 106, 42)));
    EXPECT_EQ (ComboGeometry::middleArea (40, 42, 1.0f), (Rectangle<int> (27, 0, 0, 42)));
}

TEST (ModeComboGeometryTest, FourDotsWithTheSelectedOneLarge)
{
    const float centres[] { 70.305f, 76.555f, 82.805f, 89.055f };
    for (int selected : { -1, 1, 3 })
    {
        const auto dots = ComboGeometry::dots (160, 42, 1.0f, selected);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE (juce::String (selected) + ", dot " + juce::String (i));
            const auto& dot = dots[(size_t) i];
            EXPECT_NEAR (dot.box.getCentreX(), centres[i], 0.01f);
            EXPECT_NEAR (dot.box.getCentreY(), 30.5f, 0.01f);
            EXPECT_EQ (dot.large, i == selected);
            EXPECT_FLOAT_EQ (dot.box.getWidth(), i == selected ? 4.0f : 2.0f);
        }
    }
    EXPECT_FLOAT_EQ (ComboGeometry::dots (320, 84, 2.0f, 0)[0].box.getWidth(), 8.0f);
}

TEST (ModeComboGeometryTest, StepsWrapAndNeverLeaveTheList)
{
    struct Case
    {
        int selected, numItems, next, previous;
    };
    const Case cases[] {
        { 3, 4, 0, 2 },   // the first follows the last
        { 0, 4, 1, 3 },   // the last precedes the first
        { 1, 4, 2, 0 },
        { -1, 4, 0, 3 },  // nothing selected: the first or the last
        { 0, 1, 0, 0 },
        { -1, 0, -1, -1 }, // no modes: nothing to step to
        { 2, 0, -1, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.selected) + " of " + juce::String (c.numItems));
        EXPECT_EQ (ComboGeometry::nextIndex (c.selected, c.numItems), c.next);
        EXPECT_EQ (ComboGeometry::previousIndex (c.selected, c.numItems), c.previous);
    }
}

TEST (ModeComboGeometryTest, ListRowsFillTheCardBetweenItsBands)
{
    // At scale 1 in a 185 x 135 list four rows fill x 21 to 165 and y 23 to 105, 20.5 each.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (ComboGeometry::rowBounds (185, 135, 1.0f, 4, i), (Rectangle<float> (21.0f, 23.0f + 20.5f * (float) i, 144.0f, 20.5f)));
    EXPECT_TRUE (ComboGeometry::rowBounds (185, 135, 1.0f, 0, 0).isEmpty());
    EXPECT_TRUE (ComboGeometry::rowBounds (185, 135, 1.0f, 4, 4).isEmpty());
    EXPECT_EQ (ComboGeometry::rowBounds (370, 270, 2.0f, 4, 0), (Rectangle<float> (42.0f, 46.0f, 288.0f, 41.0f)));

    struct Case
    {
        Point<float> at;
        int row;
    };
    const Case cases[] {
        { { 21.0f, 23.0f }, 0 },   { { 164.9f, 43.4f }, 0 }, { { 30.0f, 43.5f }, 1 }, { { 30.0f, 104.9f }, 3 },
        { { 30.0f, 22.9f }, -1 },  // in the band above the rows
        { { 30.0f, 105.0f }, -1 }, // bottom edge exclusive
        { { 20.9f, 50.0f }, -1 },  { { 165.0f, 50.0f }, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ComboGeometry::rowAt (c.at, 185, 135, 1.0f, 4), c.row) << c.at.toString();

    EXPECT_EQ (ComboGeometry::listCardArea (185, 135), (Rectangle<float> (21.0f, 17.0f, 144.0f, 94.0f)));
    const auto mark = ComboGeometry::checkmarkBox (ComboGeometry::rowBounds (185, 135, 1.0f, 4, 1), 1.0f);
    EXPECT_NEAR (mark.getCentreX(), 144.575f, 1e-4f);
    EXPECT_NEAR (mark.getCentreY(), 53.75f, 1e-4f);
    EXPECT_NEAR (mark.getHeight(), 6.49f, 1e-4f);
}

// The top of a module panel: the selector at (20, 20), 160 x 42 at scale 1, with its list
// beside it; it counts the clicks that reach the panel itself.
struct PanelTop : juce::Component, Scalable
{
    PanelTop() { addAndMakeVisible (selector); }

    void resized() override
    {
        selector.setBounds (Rectangle<float> (20.0f, 20.0f, 160.0f, 42.0f).transformedBy (juce::AffineTransform::scale (scaleFactor))
                                .toNearestInt());
    }
    void mouseDown (const juce::MouseEvent&) override { ++clicksOnPanel; }

    ModeComboBox selector { "Dirt Mode" };
    int clicksOnPanel = 0;
};

class ModeComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb";
        window.add (panel, { 0, 0, 400, 300 });
        panel.setScaleFactor (1.0f);
        selector().setModeHelpTexts (Stylesheet::DIRT_MODE_STRS);
    }

    ModeComboBox& selector() { return panel.selector; }
    ModeComboBox::ModeComboPopup& list() { return panel.selector.getPopup(); }

    // A point of the selector or of the list, in the window.
    Point<float> onSelector (float x, float y) { return { 20.0f + x, 20.0f + y }; }
    Point<float> onList (float x, float y) { return list().getPosition().toFloat() + Point<float> (x, y); }

    juce::ScopedJuceInitialiser_GUI gui;
    guitest::EffectParameters parameters;
    guitest::ControlWindow window;
    PanelTop panel;
};

TEST_F (ModeComboBoxTest, ArrowsWrapAndTheMiddleOpensTheListThroughTheAttachment)
{
    const auto& mode = parameters.record ("dirt_mode");
    selector().addItemList (mode.choices, 1);
    juce::AudioProcessorValueTreeState::ComboBoxAttachment attachment (parameters.tree(), mode.paramID, selector());
    parameters.processor.manager.setValue (mode.paramID, 3.0f, true); // "Fuzz", the last
    ASSERT_EQ (selector().getSelectedItemIndex(), 3);

    // The list hangs below the selector, 12 pixels left of it, and is hidden.
    EXPECT_EQ (list().getParentComponent(), &panel);
    EXPECT_EQ (list().getBounds(), (Rectangle<int> (8, 30, 185, 135)));
    EXPECT_FALSE (list().isVisible());

    // Right of the last mode: the first. The parameter follows from the message loop.
    window.click (onSelector (149.0f, 16.0f));
    EXPECT_EQ (selector().getSelectedItemIndex(), 0);
    EXPECT_EQ (parameters.processor.manager.getValue (mode.paramID), 3.0f);
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return parameters.processor.manager.getValue (mode.paramID) == 0.0f; }));

    // (11, 11) is beside the left arrow but within its reach: back to the last.
    window.click (onSelector (11.0f, 11.0f));
    EXPECT_EQ (selector().getSelectedItemIndex(), 3);
    EXPECT_EQ (selector().getText(), "Fuzz");

    // Left of the arrows and between them and the middle: nothing.
    window.click (onSelector (5.0f, 20.0f));
    window.click (onSelector (22.0f, 30.0f));
    EXPECT_EQ (selector().getSelectedItemIndex(), 3);
    EXPECT_FALSE (list().isVisible());

    // The middle opens the list on top of its siblings and closes it again.
    window.click (onSelector (80.0f, 20.0f));
    EXPECT_TRUE (list().isVisible());
    EXPECT_EQ (panel.getChildren().getLast(), &list());
    window.click (onSelector (80.0f, 20.0f));
    EXPECT_FALSE (list().isVisible());

    // A disabled panel's selector ignores the mouse.
    panel.setEnabled (false);
    window.click (onSelector (149.0f, 16.0f));
    window.click (onSelector (80.0f, 20.0f));
    EXPECT_EQ (selector().getSelectedItemIndex(), 3);
    EXPECT_FALSE (list().isVisible());
}

TEST_F (ModeComboBoxTest, ArrowsLightWithinReachUnlessHeldOrDisabled)
{
    selector().addItemList ({ "Tube", "Tape", "Rectify", "Fuzz" }, 1);
    selector().setSelectedId (2, juce::dontSendNotification);
    using Arrow = ModeComboBox::Arrow;

    window.move (onSelector (18.0f, 22.0f));
    EXPECT_TRUE (selector().isArrowLit (Arrow::left));
    EXPECT_FALSE (selector().isArrowLit (Arrow::right));
    window.move (onSelector (19.0f, 22.0f));
    EXPECT_FALSE (selector().isArrowLit (Arrow::left));

    // Held down on the arrow: the plain arrow, lit again once the button is up.
    window.press (onSelector (150.0f, 12.0f));
    EXPECT_FALSE (selector().isArrowLit (Arrow::right));
    window.release (onSelector (150.0f, 12.0f));
    EXPECT_TRUE (selector().isArrowLit (Arrow::right));

    panel.setEnabled (false);
    EXPECT_FALSE (selector().isArrowLit (Arrow::right));
}

TEST_F (ModeComboBoxTest, ListRowsSelectAndCloseWhileItsMarginsLetClicksThrough)
{
    selector().addItemList ({ "Tube", "Tape", "Rectify", "Fuzz" }, 1);
    selector().setSelectedId (1, juce::dontSendNotification);
    window.click (onSelector (80.0f, 20.0f));
    ASSERT_TRUE (list().isVisible());

    // The shadow margin passes the click to the panel beneath; the list stays open.
    window.click (onList (5.0f, 60.0f));
    EXPECT_EQ (panel.clicksOnPanel, 1);
    EXPECT_TRUE (list().isVisible());

    // The bands above and below the rows: nothing selected, the list stays open.
    window.click (onList (80.0f, 19.0f));
    window.click (onList (80.0f, 108.0f));
    EXPECT_EQ (panel.clicksOnPanel, 1);
    EXPECT_EQ (selector().getSelectedItemIndex(), 0);
    EXPECT_TRUE (list().isVisible());

    // A row: its mode, and the list closes.
    window.click (onList (93.0f, 23.0f + 20.5f * 2.5f));
    EXPECT_EQ (selector().getSelectedItemIndex(), 2);
    EXPECT_FALSE (list().isVisible());

    // At scale 2 the list doubles and its rows with it.
    panel.setScaleFactor (2.0f);
    EXPECT_EQ (list().getBounds(), (Rectangle<int> (15, 59, 370, 270)));
    EXPECT_EQ (list().rowAt ({ 50.0f, 46.0f }), 0);
    EXPECT_EQ (list().rowAt ({ 50.0f, 45.0f }), -1);
}

TEST_F (ModeComboBoxTest, HelpTextsExplainTheArrowsAndTheModeUnderThePointer)
{
    selector().addItemList ({ "Tube", "Tape", "Rectify", "Fuzz" }, 1);
    selector().setSelectedId (2, juce::dontSendNotification);

    window.move (onSelector (11.0f, 11.0f));
    EXPECT_EQ (selector().getHelpText(), Stylesheet::MOD_ARROWS);
    window.move (onSelector (150.0f, 16.0f));
    EXPECT_EQ (selector().getHelpText(), Stylesheet::MOD_ARROWS);
    window.move (onSelector (80.0f, 20.0f));
    EXPECT_EQ (selector().getHelpText(), Stylesheet::DIRT_MODE_STRS[1]);

    window.click (onSelector (80.0f, 20.0f));
    window.move (onList (93.0f, 23.0f + 20.5f * 3.5f));
    EXPECT_EQ (list().getHelpText(), Stylesheet::DIRT_MODE_STRS[3]);
    window.move (onList (93.0f, 19.0f));
    EXPECT_EQ (list().getHelpText(), "");
}

TEST_F (ModeComboBoxTest, NoSelectionOrNoModesIsHarmless)
{
    selector().helpText = "Mode";

    // No modes: the arrows select nothing, the help text is the stored one, the list is empty.
    window.click (onSelector (149.0f, 16.0f));
    window.click (onSelector (14.0f, 16.0f));
    EXPECT_EQ (selector().getSelectedId(), 0);
    window.move (onSelector (80.0f, 20.0f));
    EXPECT_EQ (selector().getHelpText(), "Mode");
    window.click (onSelector (80.0f, 20.0f));
    window.click (onList (93.0f, 40.0f));
    EXPECT_TRUE (list().isVisible());
    EXPECT_EQ (list().getHelpText(), "");
    EXPECT_TRUE (panel.createComponentSnapshot (panel.getLocalBounds()).isValid());
    window.click (onSelector (80.0f, 20.0f));

    // Nothing selected: the stored text; the arrows go to the first or the last mode.
    selector().addItemList ({ "Tube", "Tape", "Rectify", "Fuzz", "Extra" }, 1);
    EXPECT_EQ (selector().getSelectedItemIndex(), -1);
    EXPECT_EQ (selector().getHelpText(), "Mode");
    window.click (onSelector (14.0f, 16.0f));
    EXPECT_EQ (selector().getSelectedItemIndex(), 4);

    // A fifth mode has no help text of its own: neither the selector nor the list reads past
    // the four.
    window.move (onSelector (80.0f, 20.0f));
    EXPECT_EQ (selector().getHelpText(), "Mode");
    window.click (onSelector (80.0f, 20.0f));
    const auto fifthRow = ComboGeometry::rowBounds (list().getWidth(), list().getHeight(), 1.0f, 5, 4).getCentre();
    window.move (onList (fifthRow.x, fifthRow.y));
    EXPECT_EQ (list().getHelpText(), "");
    EXPECT_TRUE (panel.createComponentSnapshot (panel.getLocalBounds()).isValid());
}
} // namespace
