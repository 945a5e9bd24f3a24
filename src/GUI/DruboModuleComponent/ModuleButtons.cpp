#include "GUI/DruboModuleComponent/ModuleButtons.h"

#include "GUI/DruboModuleComponent/ButtonGeometry.h"
#include "GUI/EmbeddedPictures.h"
#include "GUI/Stylesheet.h"

namespace
{
const juce::Colour lampOutline { 0x1a000000 };
}

// --- PowerButton ----------------------------------------------------------------------------

PowerButton::PowerButton (Mode lookOfTheButton)
    : mode (lookOfTheButton),
      font (Stylesheet::getNexaRegular())
{
    setRepaintsOnMouseActivity (true);
    // Worked by the mouse only: with the keyboard focus, Return or Space would switch it.
    setWantsKeyboardFocus (false);
}

void PowerButton::resized()
{
    font = font.withPointHeight (13.0f * scaleFactor);
}

void PowerButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto s = scaleFactor;
    const auto on = getToggleState();

    if (mode == Lamp)
    {
        const auto look = ButtonGeometry::lampLook (on, highlighted, down, onColours[0], onColours[1], width, height, s);
        g.setColour (look.fill);
        g.fillEllipse (ButtonGeometry::lampBounds (width, height).toFloat());
        g.setColour (lampOutline);
        g.drawEllipse (look.outline, s);
        return;
    }

    const auto pill = ButtonGeometry::pillBounds (on, width, height, s);
    g.setColour (ButtonGeometry::pillColour (highlighted, down, onColours[0], onColours[1]));
    g.fillRoundedRectangle (pill, (float) height / 2.0f);

    g.setColour (Stylesheet::BRIGHT_TEXT);
    g.setFont (font);
    g.drawText (ButtonGeometry::pillText (on), getLocalBounds(), juce::Justification::centred, false);
}

// --- ResetButton ----------------------------------------------------------------------------

ResetButton::ResetButton()
{
    // Worked by the mouse only: with the keyboard focus, Return or Space would click it.
    setWantsKeyboardFocus (false);
}

void ResetButton::mouseDoubleClick (const juce::MouseEvent& e)
{
    // What the framework button does on a press; isEnabled() also asks the parents.
    if (isEnabled())
        juce::Button::mouseDown (e);
}

// --- AdvancedToggleButton -------------------------------------------------------------------

AdvancedToggleButton::AdvancedToggleButton (juce::AudioProcessorValueTreeState& parameters,
                                            const ParameterManager::ParamData& advancedParam)
    : juce::Button (advancedParam.name)
{
    // Worked by the mouse only: with the keyboard focus, Return or Space would switch it.
    setWantsKeyboardFocus (false);
    if (auto* parameter = parameters.getParameter (advancedParam.paramID))
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, *this);
    else
        jassertfalse; // the panel names a parameter the tree does not hold

    setClickingTogglesState (true);
    background = EmbeddedPictures::image ("Toggle_BG_png");
    dot = EmbeddedPictures::image ("Toggle_Dot_png");
    font = Stylesheet::getNexaRegular();
}

void AdvancedToggleButton::resized()
{
    font = font.withPointHeight (13.0f * scaleFactor);
}

void AdvancedToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto s = scaleFactor;
    const auto on = getToggleState();

    const auto track = ButtonGeometry::toggleBackground (getWidth(), getHeight(), s);
    g.drawImage (background, track.toFloat(), juce::RectanglePlacement::centred);
    g.drawImage (dot, ButtonGeometry::toggleDot (track, on, s), juce::RectanglePlacement::centred);

    g.setFont (font);
    g.setColour (ButtonGeometry::toggleLabelColour (false, on));
    g.drawText ("Main", getLocalBounds(), juce::Justification::centredLeft, false);
    g.setColour (ButtonGeometry::toggleLabelColour (true, on));
    g.drawText ("Adv.", getLocalBounds(), juce::Justification::centredRight, false);
}
