/*
 * Checks FourStateButton: which of its four pictures it paints for each toggle and button state,
 * where imageArea puts the picture for a given size and scale, and how it follows a parameter in a
 * tree or toggles on its own when the parameter is unknown. Each picture is one solid colour, so
 * one sampled pixel tells which picture was painted and a zero alpha tells that nothing was. The
 * fixture opens a real ControlWindow, so the tests need a display.
 */
#include "GUI/PresetComponent/FourStateButton.h"

#include "GUI/ControlWindow.h"
#include "GUI/EffectParameters.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

namespace
{
using juce::Colour;

// One distinct opaque colour per picture; every pixel read back is compared against these.
const Colour offColour (0xffff0000), offHoverColour (0xff00ff00), onColour (0xff0000ff), onHoverColour (0xffffff00);

// A 20 x 20 square of one colour; being square, it shows how the button fits it into an area that
// is not.
juce::Image solid (Colour colour)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    image.clear (image.getBounds(), colour);
    return image;
}

void dress (FourStateButton& button)
{
    button.offImage = solid (offColour);
    button.offHoverImage = solid (offHoverColour);
    button.onImage = solid (onColour);
    button.onHoverImage = solid (onHoverColour);
}

// Renders the component into an image of its local bounds and reads one pixel, which is fully
// transparent where nothing was drawn.
Colour pixel (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (x, y);
}

class FourStateButtonTest : public ::testing::Test
{
protected:
    // Fails each test with a readable message instead of clicking into a window that did not open.
    void SetUp() override { ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb"; }

    juce::ScopedJuceInitialiser_GUI gui;
    guitest::ControlWindow window;
};

TEST_F (FourStateButtonTest, DrawsThePictureOfItsStateAndThePlainOneWhilePressed)
{
    FourStateButton button ("Plain", nullptr, {});
    dress (button);
    button.setSize (30, 30);

    struct Case
    {
        bool on;
        juce::Button::ButtonState state;
        Colour shown;
    };
    // Pressed (buttonDown) falls back to the plain picture of the toggle state; only buttonOver
    // picks a hover picture.
    const Case cases[] {
        { false, juce::Button::buttonNormal, offColour },
        { false, juce::Button::buttonOver, offHoverColour },
        { false, juce::Button::buttonDown, offColour },
        { true, juce::Button::buttonNormal, onColour },
        { true, juce::Button::buttonOver, onHoverColour },
        { true, juce::Button::buttonDown, onColour },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.on) + " " + juce::String ((int) c.state));
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setState (c.state);
        // The centre of a 30 x 30 button lies inside the fitted picture.
        EXPECT_EQ (pixel (button, 15, 15), c.shown);
    }
}

TEST_F (FourStateButtonTest, FitsThePictureIntoItsBoundsOrIntoTheScaledDrawingSize)
{
    FourStateButton button ("Sized", nullptr, {});
    dress (button);
    button.setSize (48, 40);

    // Both sizes 0: the square picture is fitted into the whole button, centred.
    EXPECT_EQ (button.imageArea(), (juce::Rectangle<float> (0.0f, 0.0f, 48.0f, 40.0f)));
    // Fitted into 48 x 40, the square is 40 x 40 and spans x 4 to 44, so (24, 1) is inside it and
    // (3, 20) is in the empty left margin.
    EXPECT_EQ (pixel (button, 24, 1), offColour);
    EXPECT_EQ (pixel (button, 3, 20).getAlpha(), 0);

    // One size 0 still means the whole button.
    button.imageWidth = 12.0f;
    EXPECT_EQ (button.imageArea(), (juce::Rectangle<float> (0.0f, 0.0f, 48.0f, 40.0f)));

    // The star's drawing size at scale 2: 24 x 21.66, centred.
    button.imageHeight = 10.83f;
    button.setScaleFactor (2.0f);
    const auto area = button.imageArea();
    EXPECT_FLOAT_EQ (area.getWidth(), 24.0f);
    EXPECT_FLOAT_EQ (area.getHeight(), 21.66f);
    EXPECT_EQ (area.getCentre(), (juce::Point<float> (24.0f, 20.0f)));
    // The area spans x 12 to 36 and y about 9.17 to 30.83, so (24, 6) is above it and (10, 20)
    // left of it.
    EXPECT_EQ (pixel (button, 24, 20), offColour);
    EXPECT_EQ (pixel (button, 24, 6).getAlpha(), 0);
    EXPECT_EQ (pixel (button, 10, 20).getAlpha(), 0);
}

TEST_F (FourStateButtonTest, FollowsItsParameterBothWaysAndWorksUnboundWithAnUnknownOne)
{
    guitest::EffectParameters parameters;
    FourStateButton bypass ("Bypass", &parameters.tree(), "master_bypass");
    ASSERT_NE (bypass.attachment, nullptr);
    EXPECT_EQ (bypass.getName(), "Bypass");
    EXPECT_EQ (bypass.helpText, "Undefined");
    window.add (bypass, { 20, 20, 72, 34 });

    // A real click through the window turns the button on, and the attachment writes 1 to the
    // parameter.
    window.click (window.centreOf (bypass));
    EXPECT_TRUE (bypass.getToggleState());
    EXPECT_FLOAT_EQ (parameters.processor.manager.getValue ("master_bypass"), 1.0f);

    // A change made elsewhere (a preset, the host) reaches the button.
    parameters.processor.manager.setValue ("master_bypass", 0.0f, true);
    // Checked straight after setValue, with no message loop run, so the attachment must update the
    // toggle at once.
    EXPECT_FALSE (bypass.getToggleState());

    testsupport::CapturingLogger log;
    FourStateButton orphan ("Orphan", &parameters.tree(), "master_no_such_switch");
    // The constructor raises an assertion for the unknown ID, which the logger captures, and makes
    // no attachment.
    EXPECT_TRUE (log.sawAssertion());
    EXPECT_EQ (orphan.attachment, nullptr);
    window.add (orphan, { 20, 60, 34, 34 });
    // Unbound, the button still toggles on each click by itself.
    window.click (window.centreOf (orphan));
    EXPECT_TRUE (orphan.getToggleState());
    window.click (window.centreOf (orphan));
    EXPECT_FALSE (orphan.getToggleState());
}
} // namespace
