/*
 * Exercises DruboModuleSlider through its public calls and through real pointer events sent by a
 * guitest::ControlWindow. The areas covered are mode-to-style mapping, value-to-pixel mapping,
 * shift fine drag, command-click reset, the hover and drag value label, disabled behaviour, the
 * text it paints and its help texts. Each test builds its own slider, and prepare gives it a mode,
 * a 0..rangeEnd range and whole-number "Hz" value texts. Expected positions come from
 * SliderGeometry::layoutFor at the same size and scale, so the checks follow the layout rather
 * than fixed pixels. Window tests share a fixture whose SetUp fails at once when no window could
 * open.
 */
#include "GUI/DruboModuleComponent/DruboModuleSlider.h"

#include "GUI/ControlWindow.h"
#include "GUI/GlyphRecorder.h"
#include "GUI/Stylesheet.h"
#include "support/CapturingLogger.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using juce::ModifierKeys;
using juce::Point;

// Held-key states passed to the window's press, drag and click helpers so the slider sees the
// modifier on its mouse events.
const ModifierKeys shift (ModifierKeys::shiftModifier);
const ModifierKeys command (ModifierKeys::commandModifier);

// A slider of the given mode, sized, with a plain linear range and value texts in "Hz".
void prepare (DruboModuleSlider& slider, int mode, double rangeEnd)
{
    slider.setMode (mode);
    slider.setRange (0.0, rangeEnd);
    // Rounds to a whole number before adding the unit, so 42.0 reads "42Hz" and the range pair 20
    // and 60 reads "20Hz" and "60Hz", as the label and glyph tests expect.
    slider.textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v)) + "Hz"; };
}

class DruboModuleSliderTest : public ::testing::Test
{
protected:
    // Asserting in SetUp ends the test with this message when the window cannot open, instead of
    // sending events to a window that is not there.
    void SetUp() override { ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb"; }

    // Declared before the window, so the GUI framework is set up before the window is built and
    // torn down only after it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    guitest::ControlWindow window;
};

TEST_F (DruboModuleSliderTest, ModesTakeTheirFrameworkStyle)
{
    struct Case
    {
        int mode;
        juce::Slider::SliderStyle style;
        bool snapsToMouse;
    };
    const Case cases[] {
        { 0, juce::Slider::RotaryVerticalDrag, true },
        { 11, juce::Slider::RotaryVerticalDrag, true },
        { 4, juce::Slider::TwoValueHorizontal, false },
        { 5, juce::Slider::TwoValueHorizontal, false },
        { 10, juce::Slider::LinearBarVertical, false },
        { 12, juce::Slider::LinearBarVertical, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        DruboModuleSlider slider ("Knob");
        slider.setMode (c.mode);
        EXPECT_EQ (slider.getSliderStyle(), c.style);
        EXPECT_EQ (slider.getSliderSnapsToMousePosition(), c.snapsToMouse);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_FALSE (slider.getVelocityBasedMode());
        // Range modes 4 and 5 pick their help text by which thumb is nearer the pointer, so
        // getHelpText is not checked for them here.
        if (! SliderGeometry::isRangeMode (c.mode)) // range sliders answer by thumb, below
        {
            // Only mode 11 has a built-in help text; the other single-value modes report
            // "Undefined" until an owner sets one.
            EXPECT_EQ (slider.getHelpText(), c.mode == 11 ? Stylesheet::MOD_OUTPUT_STR : juce::String ("Undefined"));
        }
    }

    // The knob sweeps 270 degrees with its gap at the bottom.
    DruboModuleSlider knob ("Knob");
    const auto rotary = knob.getRotaryParameters();
    // Start 1.25 pi and end 2.75 pi span 1.5 pi, a 270 degree sweep, which leaves the missing
    // quarter centred on pi.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 2.75f * juce::MathConstants<float>::pi);
    // stopAtEnd keeps a drag past either end from wrapping round to the other.
    EXPECT_TRUE (rotary.stopAtEnd);
}

TEST_F (DruboModuleSliderTest, BarsMapTheirRangeOntoTheirLengthAtEachScale)
{
    // Running at scale 2 as well shows that the mapping follows the scaled layout rather than
    // fixed design pixels.
    for (float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        DruboModuleSlider fader ("In");
        prepare (fader, 10, 200.0);
        fader.setBounds (0, 0, juce::roundToInt (59 * scale), juce::roundToInt (244.5f * scale));
        fader.setScaleFactor (scale);

        const auto bar = SliderGeometry::layoutFor (10, fader.getWidth(), fader.getHeight(), scale).slider;
        // Vertical bar: the top of the bar is the range end and its bottom is zero, so values rise
        // upward.
        EXPECT_FLOAT_EQ (fader.getPositionOfValue (200.0), (float) bar.getY());
        EXPECT_FLOAT_EQ (fader.getPositionOfValue (0.0), (float) bar.getBottom());
        // Drag sensitivity equals the bar's pixel height, so a drag over the bar's full length
        // covers the whole range.
        EXPECT_EQ (fader.getMouseDragSensitivity(), bar.getHeight());
        EXPECT_FLOAT_EQ (fader.getDragLength(), (float) bar.getHeight());

        DruboModuleSlider cut ("Cut");
        prepare (cut, 4, 100.0);
        cut.setBounds (0, 0, juce::roundToInt (90 * scale), juce::roundToInt (26 * scale));
        cut.setScaleFactor (scale);
        // Both thumbs go to the range ends, so they must sit on the track's left and right edges.
        cut.setMinAndMaxValues (0.0, 100.0);
        const auto track = SliderGeometry::layoutFor (4, cut.getWidth(), cut.getHeight(), scale).slider;
        EXPECT_FLOAT_EQ (cut.getPositionOfValue (cut.getMinValue()), (float) track.getX());
        EXPECT_FLOAT_EQ (cut.getPositionOfValue (cut.getMaxValue()), (float) track.getRight());
    }

    // Knobs keep the 250 pixels of their full drag.
    DruboModuleSlider knob ("Crush");
    knob.setBounds (0, 0, 64, 73);
    // Knobs use 250 pixels for the full range whatever their bounds, unlike bars, whose drag
    // length follows the layout.
    EXPECT_EQ (knob.getMouseDragSensitivity(), 250);
}

TEST_F (DruboModuleSliderTest, ShiftSwitchesToFineDragWithoutAJumpInValue)
{
    struct Case
    {
        int mode;
        juce::Rectangle<int> bounds;
        double rangeEnd, start;
        double normalPixels; // for the full range without shift
    };
    const Case cases[] {
        { 0, { 100, 250, 64, 73 }, 1000.0, 100.0, 250.0 },
        { 10, { 100, 100, 59, 244 }, 200.0, 20.0, 200.0 }, // the bar is 200 pixels long
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        DruboModuleSlider slider ("Slider");
        prepare (slider, c.mode, c.rangeEnd);
        window.add (slider, c.bounds);
        slider.setValue (c.start);

        const auto from = window.centreOf (slider);
        const auto at = [from] (float up) { return from.translated (0.0f, -up); };
        // Range moved by a 50 pixel drag: knob 50 * 1000 / 250 = 200; bar 50 * 200 / 200 = 50.
        const auto stepNormal = 50.0 * c.rangeEnd / c.normalPixels;
        // Fine drag spreads the full range over 1000 pixels: knob 50 * 1000 / 1000 = 50; bar 50 *
        // 200 / 1000 = 10.
        const auto stepFine = 50.0 * c.rangeEnd / 1000.0;

        // Upward is negative y on screen, so at(up) moves the pointer up and raises the value.
        window.press (at (0));
        window.drag (at (50));
        const auto beforeFine = slider.getValue();
        // Knob 100 + 200 = 300; bar 20 + 50 = 70.
        EXPECT_NEAR (beforeFine, c.start + stepNormal, 1.0e-6);

        // Shift pressed mid-drag: a new drag begins where the value is.
        window.drag (at (60), shift);
        EXPECT_TRUE (slider.isFineDragging());
        // The 10 pixels moved between 50 and 60 are not applied: the fine drag restarts from the
        // current value.
        EXPECT_NEAR (slider.getValue(), beforeFine, 1.0e-6);
        window.drag (at (110), shift);
        const auto afterFine = slider.getValue();
        // Only the 50 pixels from 60 to 110 count, at fine rate: knob 300 + 50 = 350, bar 70 + 10
        // = 80.
        EXPECT_NEAR (afterFine, beforeFine + stepFine, 1.0e-6);
        EXPECT_EQ (slider.getMouseDragSensitivity(), 1000);

        // Shift released: back to the normal sensitivity, again without a jump.
        window.drag (at (120));
        EXPECT_FALSE (slider.isFineDragging());
        // Leaving shift restarts the drag again, so the 10 pixels from 110 to 120 are dropped here
        // too.
        EXPECT_NEAR (slider.getValue(), afterFine, 1.0e-6);
        window.drag (at (170));
        // The 50 pixels from 120 to 170 are back at normal rate: knob 350 + 200, bar 80 + 50.
        EXPECT_NEAR (slider.getValue(), afterFine + stepNormal, 1.0e-6);
        window.release (at (170));
    }
}

TEST_F (DruboModuleSliderTest, CommandClickReturnsAKnobToItsDefaultAndDragsOnFromThere)
{
    DruboModuleSlider knob ("Crush");
    prepare (knob, 0, 1000.0);
    knob.setDoubleClickReturnValue (true, 250.0);
    window.add (knob, { 100, 250, 64, 73 });
    knob.setValue (800.0);

    const auto centre = window.centreOf (knob);
    window.press (centre, command);
    // A command press jumps straight to the double-click return value, 250, on the press itself.
    EXPECT_DOUBLE_EQ (knob.getValue(), 250.0);
    window.drag (centre.translated (0.0f, -25.0f), command);
    // The drag carries on from 250: 25 pixels over the knob's 250 pixel range of 0..1000 adds 100,
    // giving 350.
    EXPECT_NEAR (knob.getValue(), 350.0, 1.0e-6);
    window.release (centre.translated (0.0f, -25.0f));

    // A plain click leaves the value where it is.
    window.click (centre);
    EXPECT_NEAR (knob.getValue(), 350.0, 1.0e-6);
}

TEST_F (DruboModuleSliderTest, CommandClickOnARangeSliderActsAsAPlainClick)
{
    // Two identical range sliders with a return value set, as a framework attachment would:
    // the command-click must not ask the framework for the single value it refuses here.
    DruboModuleSlider plain ("Cut"), commanded ("Cut");
    // Both sliders get the same setup; one gets a plain click and the other a command-click, and
    // they must end identical.
    for (auto* s : { &plain, &commanded })
    {
        prepare (*s, 4, 100.0);
        s->setDoubleClickReturnValue (true, 50.0);
        s->setMinAndMaxValues (20.0, 60.0);
    }
    window.add (plain, { 100, 100, 90, 26 });
    window.add (commanded, { 100, 200, 90, 26 });

    // Captures framework assertions during the clicks, which is how a request for a single value
    // on a two-value slider would show.
    testsupport::CapturingLogger log;
    // x 110 is 10 pixels into a slider placed at x 100, on the low side of the thumbs at 20 and
    // 60.
    window.click (window.centreOf (plain).withX (110.0f));
    window.click (window.centreOf (commanded).withX (110.0f), command);

    EXPECT_FALSE (log.sawAssertion()) << log.messages.joinIntoString ("\n");
    EXPECT_DOUBLE_EQ (commanded.getMinValue(), plain.getMinValue());
    EXPECT_DOUBLE_EQ (commanded.getMaxValue(), plain.getMaxValue());
    // The low thumb moved below 20, so the click did move a thumb and the equal results are not
    // both no-ops.
    EXPECT_LT (commanded.getMinValue(), 20.0); // the nearer thumb went to the click
}

TEST_F (DruboModuleSliderTest, LabelShowsTheValueWhileHoveredOrDragged)
{
    DruboModuleSlider knob ("Crush");
    prepare (knob, 0, 100.0);
    knob.setValue (42.0);
    window.add (knob, { 100, 250, 64, 73 });
    const auto centre = window.centreOf (knob);

    EXPECT_EQ (knob.getLabelText(), "Crush");
    window.move (centre);
    // Hovering shows the value through the "Hz" formatter from prepare: 42 becomes "42Hz".
    EXPECT_EQ (knob.getLabelText(), "42Hz");

    // The value stays a moment after the pointer leaves, then the name returns.
    window.moveAway();
    // Right after the pointer leaves, the value is still shown; the name only comes back after a
    // delay.
    EXPECT_TRUE (knob.isShowingValue());
    EXPECT_TRUE (window.waitUntil ([&knob] { return ! knob.isShowingValue(); }));
    EXPECT_EQ (knob.getLabelText(), "Crush");

    // A drag keeps the value up, also outside the slider, until it ends: the slider's timer checks
    // several times meanwhile.
    window.move (centre);
    window.press (centre);
    window.drag ({ 300.0f, 100.0f });
    ASSERT_TRUE (knob.isTimerRunning());
    // Waits through at least three intervals of the slider's own timer while the pointer is
    // outside, so the value must survive repeated timer checks during a drag.
    ASSERT_TRUE (testsupport::waitForTimerCallbacks (knob.getTimerInterval(), 3));
    EXPECT_TRUE (knob.isShowingValue());
    window.release ({ 300.0f, 100.0f });
    // Only after the release does the label fall back to the name.
    EXPECT_TRUE (window.waitUntil ([&knob] { return ! knob.isShowingValue(); }));
}

TEST_F (DruboModuleSliderTest, ADisabledSliderIgnoresTheMouse)
{
    DruboModuleSlider knob ("Crush");
    prepare (knob, 0, 1000.0);
    knob.setDoubleClickReturnValue (true, 250.0);
    knob.setValue (800.0);
    window.add (knob, { 100, 250, 64, 73 });
    // Disabling the window's content disables the slider through its parent, without touching the
    // slider itself.
    window.content().setEnabled (false); // as a switched-off panel does with its controls

    const auto centre = window.centreOf (knob);
    window.move (centre);
    // Hovering a disabled slider does not show its value.
    EXPECT_FALSE (knob.isShowingValue());

    window.press (centre);
    window.drag (centre.translated (0.0f, -50.0f));
    window.release (centre.translated (0.0f, -50.0f));
    window.click (centre, command);
    // Neither the drag nor the command-click changed 800, so both the drag and the return-value
    // path are blocked.
    EXPECT_DOUBLE_EQ (knob.getValue(), 800.0);
}

TEST_F (DruboModuleSliderTest, EachModeWritesItsLabelOrItsValues)
{
    struct Case
    {
        int mode;
        int width, height;
        bool showValue;
        const char* written;
        // Expected font height at scale 1, multiplied by the scale when checked; 0 where nothing
        // is written.
        float pointHeight;
    };
    const Case cases[] {
        { 0, 64, 73, false, "Crush", 13.0f },
        { 0, 64, 73, true, "42Hz", 13.0f },
        { 12, 38, 124, false, "Crush", 13.0f },
        { 10, 59, 244, true, "42Hz", 10.0f }, // the fader's value in the small size
        { 11, 15, 15, true, "", 0.0f },       // the output knob has no label
        { 6, 64, 73, false, "", 0.0f },
        { 4, 90, 26, false, "LoHi", 13.0f },
        { 4, 90, 26, true, "20Hz60Hz", 10.0f },
        { 5, 160, 15, false, "LoHi", 13.0f },
        { 5, 160, 15, true, "20Hz60Hz", 10.0f },
    };

    for (float scale : { 1.0f, 2.0f })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.mode) + (c.showValue ? " value" : " name") + " at " + juce::String (scale));
            DruboModuleSlider slider ("Crush");
            prepare (slider, c.mode, 100.0);
            // Range modes get thumbs at 20 and 60, so their value text is "20Hz60Hz"; the other
            // modes show 42.
            if (SliderGeometry::isRangeMode (c.mode))
                slider.setMinAndMaxValues (20.0, 60.0);
            else
                slider.setValue (42.0);
            slider.setSize (juce::roundToInt (c.width * scale), juce::roundToInt (c.height * scale));
            slider.setScaleFactor (scale);
            // The "show_value" property chooses between name and value directly, without a pointer
            // to hover.
            slider.getProperties().set ("show_value", c.showValue);

            // Records the glyphs the slider paints, so both the text and each glyph's font can be
            // checked.
            const auto written = guitest::recordText (slider);
            EXPECT_EQ (written.text(), juce::String (c.written));
            for (const auto& glyph : written.glyphs)
                EXPECT_NEAR (glyph.font.getHeightInPoints(), c.pointHeight * scale, 0.01f);

            // The Space cut writes its labels either side of its bar.
            if (c.mode == 5 && ! written.glyphs.empty())
            {
                const auto bar = SliderGeometry::layoutFor (5, slider.getWidth(), slider.getHeight(), scale).slider;
                EXPECT_LT (written.glyphs.front().origin.x, (float) bar.getX());
                EXPECT_GE (written.glyphs.back().origin.x, (float) bar.getRight());
            }
        }
}

TEST_F (DruboModuleSliderTest, RangeSlidersExplainTheThumbNearerThePointer)
{
    struct Case
    {
        int mode;
        // Help texts are held by reference to the stylesheet's strings.
        const juce::String& low;
        const juce::String& high;
    };
    const Case cases[] {
        { 4, Stylesheet::LO_FRQ_STR, Stylesheet::HI_FRQ_STR },
        { 5, Stylesheet::SPACE_LO_STR, Stylesheet::SPACE_HI_STR },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        DruboModuleSlider slider ("Cut");
        prepare (slider, c.mode, 100.0);
        slider.setSize (160, 26);
        slider.setMinAndMaxValues (20.0, 60.0);

        const auto lowX = slider.getPositionOfValue (20.0);
        const auto highX = slider.getPositionOfValue (60.0);
        // The pixel midpoint between the thumbs is where the nearer thumb changes.
        const auto middle = (lowX + highX) / 2.0f;
        EXPECT_EQ (slider.getHelpTextAt (0.0f), c.low);
        EXPECT_EQ (slider.getHelpTextAt (middle - 1.0f), c.low);
        EXPECT_EQ (slider.getHelpTextAt (middle + 1.0f), c.high);
        EXPECT_EQ (slider.getHelpTextAt (160.0f), c.high);

        // Thumbs on one pixel: the low text on either side.
        slider.setMinAndMaxValues (50.0, 50.0);
        EXPECT_EQ (slider.getHelpTextAt (0.0f), c.low);
        EXPECT_EQ (slider.getHelpTextAt (160.0f), c.low);
    }

    // Any other mode answers the text its owner gave it.
    DruboModuleSlider knob ("Tone");
    // An owner sets helpText directly; single-value modes return it for any x.
    knob.helpText = Stylesheet::TONE_STR;
    EXPECT_EQ (knob.getHelpText(), Stylesheet::TONE_STR);
    EXPECT_EQ (knob.getHelpTextAt (0.0f), Stylesheet::TONE_STR);
}
TEST_F (DruboModuleSliderTest, TheLookRefusesASliderOfAnotherClass)
{
    // A plain juce::Slider given the slider look, which that look refuses.
    DruboModuleSlider::DruboSliderLnf look;
    juce::Slider foreign (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    foreign.setLookAndFeel (&look);

    testsupport::CapturingLogger log;
    foreign.setBounds (0, 0, 64, 73);
    // Taking a snapshot makes the slider paint, which is when the look meets the foreign slider.
    foreign.createComponentSnapshot (foreign.getLocalBounds());
    EXPECT_TRUE (log.sawAssertion());
    // The assertion's message names the look, so the captured assertion comes from it and not from
    // elsewhere.
    EXPECT_TRUE (log.messages.joinIntoString ("\n").contains ("DruboSliderLnf"));

    // Detaches the local look from the slider before the test ends.
    foreign.setLookAndFeel (nullptr);
}
} // namespace
