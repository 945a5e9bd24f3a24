/*
 * Picks one of four images by toggle and hover state and draws it into imageArea, optionally bound
 * to a bool parameter through a ButtonAttachment; the owner's image sizes and the Scalable scale
 * factor decide the drawn size.
 */
#include "GUI/PresetComponent/FourStateButton.h"

FourStateButton::FourStateButton (const juce::String& name, juce::AudioProcessorValueTreeState* state, const juce::String& paramID)
    : juce::Button (name)
{
    // Worked by the mouse only: with the keyboard focus, Return or Space would switch it.
    setWantsKeyboardFocus (false);
    if (state != nullptr)
    {
        if (state->getParameter (paramID) != nullptr)
            attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (*state, paramID, *this);
        else
            jassertfalse; // the owner names a parameter the state does not hold
    }

    // A click flips the toggle itself, before onClick runs.
    setClickingTogglesState (true);
}

juce::Rectangle<float> FourStateButton::imageArea() const
{
    const auto bounds = getLocalBounds().toFloat();

    if (imageWidth <= 0.0f || imageHeight <= 0.0f)
        return bounds;

    // For 12 by 10.83 at scale 2: a 24 by 21.66 rectangle around the centre.
    return juce::Rectangle<float> (imageWidth * scaleFactor, imageHeight * scaleFactor).withCentre (bounds.getCentre());
}

const juce::Image& FourStateButton::imageFor (bool on, bool highlighted, bool down) const noexcept
{
    const bool hover = highlighted && ! down;

    if (on)
        return hover ? onHoverImage : onImage;

    return hover ? offHoverImage : offImage;
}

void FourStateButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The picture keeps its own colours, drawn under any opacity the caller has set.
    g.drawImage (imageFor (getToggleState(), highlighted, down), imageArea(), juce::RectanglePlacement::centred, false);
}
