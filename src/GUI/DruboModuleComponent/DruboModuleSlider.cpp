/*
 * Gives the slider its behaviour: the constructor sets a direct-drag rotary sweep and installs the
 * member look-and-feel, and setMode switches the framework style for the bar and range modes.
 * While the pointer is over the slider, mouseEnter sets the "show_value" property. The label
 * getters read it, and a repeating timer clears it once the pointer has left and no drag is
 * running. paint lets the framework draw the control through the look-and-feel, then writes the
 * label into areas from SliderGeometry. resized recomputes the font and the drag length for the
 * current scaleFactor.
 */
#include "GUI/DruboModuleComponent/DruboModuleSlider.h"

#include "GUI/Stylesheet.h"

using SliderGeometry::isRangeMode;

DruboModuleSlider::DruboModuleSlider (const juce::String& name)
    : juce::Slider (name),
      font (Stylesheet::getNexaRegular())
{
    setLookAndFeel (&lookAndFeel);

    // A 270 degree sweep with the gap at the bottom.
    setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentWhite);

    // Drags are always direct; no key swaps into velocity mode.
    setVelocityBasedMode (false);
    setVelocityModeParameters (1.0, 1, 0.0, false, juce::ModifierKeys::ctrlAltCommandModifiers);
}

DruboModuleSlider::~DruboModuleSlider()
{
    // Stopping the hover timer first means no timerCallback can run while the slider is being torn
    // down.
    stopTimer();
    // The look-and-feel is a member, so it is detached here, before the member itself is
    // destroyed.
    setLookAndFeel (nullptr);
}

void DruboModuleSlider::setMode (int newMode)
{
    mode = newMode;

    // Only the output knob gets a help text here; other modes keep whatever text they were given.
    if (mode == SliderGeometry::outputKnob)
        helpText = Stylesheet::MOD_OUTPUT_STR;

    // Knob modes change no style, so a slider moved from a bar or range mode back to a knob mode
    // keeps the bar or range style.
    if (SliderGeometry::isVerticalBarMode (mode))
    {
        setSliderStyle (juce::Slider::LinearBarVertical);
        // With snapping off, a click on the bar does not jump the value to the pointer; only a
        // drag moves it.
        setSliderSnapsToMousePosition (false);
    }

    if (isRangeMode (mode))
    {
        setSliderStyle (juce::Slider::TwoValueHorizontal);
        setSliderSnapsToMousePosition (false);
    }

    repaint();
}

void DruboModuleSlider::setRingColor (juce::Colour colour)
{
    setColour (juce::Slider::backgroundColourId, colour);
}

bool DruboModuleSlider::hasTwoValueStyle() const
{
    const auto style = getSliderStyle();
    return style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
}

bool DruboModuleSlider::isShowingValue() const
{
    // An absent property counts as false, so a slider that was never hovered shows its name.
    return (bool) getProperties().getWithDefault (showValueKey, false);
}

juce::String DruboModuleSlider::getLabelText()
{
    return isShowingValue() ? getTextFromValue (getValue()) : getName();
}

juce::String DruboModuleSlider::getLowLabelText()
{
    return isShowingValue() ? getTextFromValue (getMinValue()) : juce::String ("Lo");
}

juce::String DruboModuleSlider::getHighLabelText()
{
    return isShowingValue() ? getTextFromValue (getMaxValue()) : juce::String ("Hi");
}

juce::String DruboModuleSlider::getHelpText() const
{
    if (! isRangeMode (mode))
        return HelpEmitter::getHelpText();

    // Help is asked for without a mouse event, so the desktop pointer position is converted into
    // the slider's own coordinates.
    const auto pointer = getLocalPoint (nullptr, juce::Desktop::getMousePosition());
    return getHelpTextAt ((float) pointer.x);
}

juce::String DruboModuleSlider::getHelpTextAt (float x) const
{
    // getMinValue and getMaxValue serve only the two-value styles, so a range mode without that
    // style falls back to the stored text.
    if (! isRangeMode (mode) || ! hasTwoValueStyle())
        return HelpEmitter::getHelpText();

    const auto low = SliderGeometry::lowThumbIsNearer (x, getPositionOfValue (getMinValue()), getPositionOfValue (getMaxValue()));

    // The master range explains its frequency edges; every other range mode explains the space
    // ones.
    if (mode == SliderGeometry::masterRange)
        return low ? Stylesheet::LO_FRQ_STR : Stylesheet::HI_FRQ_STR;
    return low ? Stylesheet::SPACE_LO_STR : Stylesheet::SPACE_HI_STR;
}

void DruboModuleSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);

    if (isEnabled())
    {
        getProperties().set (showValueKey, true);
        // The timer repeats every 100 ms (hoverDelay) until timerCallback finds the pointer gone.
        startTimer ((int) hoverDelay);
        repaint();
    }
}

void DruboModuleSlider::timerCallback()
{
    // The value stays up for a whole drag, also outside the slider.
    if (isMouseOverOrDragging())
        return;

    // Reached on the first tick after the pointer has left and the button is up, so the value
    // lingers for at most about one tick.
    getProperties().set (showValueKey, false);
    stopTimer();
    repaint();
}

void DruboModuleSlider::mouseDown (const juce::MouseEvent& e)
{
    // The reset value is the slider's double-click return value, sent asynchronously.
    if (SliderGeometry::commandClickResets (e.mods.isCommandDown(), hasTwoValueStyle(), isEnabled()))
        setValue (getDoubleClickReturnValue(), juce::sendNotificationAsync);

    // The drag starts from the value set above.
    juce::Slider::mouseDown (e);
}

void DruboModuleSlider::mouseDrag (const juce::MouseEvent& e)
{
    // A new drag from where the value is now, so the change of sensitivity does not jump.
    if (e.mods.isShiftDown() != fineDrag)
    {
        fineDrag = e.mods.isShiftDown();
        // Ending and restarting the framework's drag re-bases it on the current value and pointer,
        // so the new sensitivity applies from here on.
        juce::Slider::mouseUp (e);
        juce::Slider::mouseDown (e);
    }

    // Sensitivity is the pixel drag for the full range: with shift 1000 px, else dragLength (250
    // by default). A 100 px drag thus moves 10 % instead of 40 %.
    setMouseDragSensitivity ((int) (fineDrag ? fineDragLength : dragLength));

    // Disabled sliders still receive drags (hitTest accepts every point) but never change value.
    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

bool DruboModuleSlider::hitTest (int, int)
{
    // Every point of the bounds counts as inside, also the corners around a round knob.
    return true;
}

void DruboModuleSlider::paint (juce::Graphics& g)
{
    // The framework draws the control through the look-and-feel first; the label goes on top.
    juce::Slider::paint (g);

    const auto layout = SliderGeometry::layoutFor (mode, getWidth(), getHeight(), scaleFactor);
    const auto valueFont = font.withPointHeight (10.0f * scaleFactor);
    g.setFont (font);
    g.setColour (Stylesheet::LABEL_COLOR);

    if (! isRangeMode (mode))
    {
        // Only the gain fader switches to the smaller 10 pt font for its value; other single-value
        // modes keep the 13 pt label font.
        if (mode == SliderGeometry::gainFader && isShowingValue())
            g.setFont (valueFont);

        g.drawFittedText (getLabelText(), layout.textBox,
                          mode == SliderGeometry::micFader ? juce::Justification::centredBottom : juce::Justification::centred, 1);
        return;
    }

    if (isShowingValue())
        g.setFont (valueFont);

    const auto areas = SliderGeometry::rangeLabelAreas (mode, layout, getWidth(), getHeight());
    // The master range pushes its labels to the outer edges; other range modes centre each in its
    // own area.
    const auto twoSided = mode == SliderGeometry::masterRange;
    g.drawFittedText (getLowLabelText(), areas.low, twoSided ? juce::Justification::centredLeft : juce::Justification::centred, 1);
    g.drawFittedText (getHighLabelText(), areas.high, twoSided ? juce::Justification::centredRight : juce::Justification::centred, 1);
}

void DruboModuleSlider::resized()
{
    juce::Slider::resized();

    // Re-derived on every resize because scaleFactor may have changed: 13 pt at scale 1, 26 pt at
    // scale 2.
    font = font.withPointHeight (13.0f * scaleFactor);

    // On a bar the drag covers the bar's length, so a relative drag follows the mouse exactly.
    const auto length = SliderGeometry::barLength (mode, SliderGeometry::layoutFor (mode, getWidth(), getHeight(), scaleFactor));
    // A length below 1 leaves the sensitivity and dragLength as they were.
    if (length >= 1)
    {
        setMouseDragSensitivity (length);
        dragLength = (float) length;
    }
}
