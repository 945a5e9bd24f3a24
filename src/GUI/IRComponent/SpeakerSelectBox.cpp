/*
 * A combo box with three items, None, 1 and 2, that draws itself as a Speaker label, a picture of
 * the chosen speaker and three pill buttons instead of a drop-down. A click on a pill selects its
 * item with an asynchronous notification for the parameter attachment. showSpeaker lights the
 * pills from an item index, whether that index comes from the box or from the owner. The geometry
 * helpers give the places of the buttons, label and picture and the part of the box that takes the
 * pointer.
 */
#include "GUI/IRComponent/SpeakerSelectBox.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/IRComponent/SpeakerSelectGeometry.h"
#include "GUI/Stylesheet.h"

#include <iterator>
#include <utility>

namespace SpeakerGeometry = SpeakerSelectGeometry;

SpeakerSelectBox::SpkButton::SpkButton (const juce::String& buttonText)
    : juce::ToggleButton (buttonText),
      font (Stylesheet::getNexaRegular())
{
    // Worked by the mouse only: with the keyboard focus, Return or Space would switch it.
    setWantsKeyboardFocus (false);
}

void SpeakerSelectBox::SpkButton::resized()
{
    font = font.withPointHeight (10.0f * scaleFactor);
}

void SpeakerSelectBox::SpkButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto s = scaleFactor;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setFont (font);

    // Hover, press and the chosen state all get the filled orange pill with white text.
    if (highlighted || down || getToggleState())
    {
        g.setColour (Stylesheet::ORANGE_02);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, h / 2.0f);
        g.setColour (juce::Colours::white);
    }
    else
    {
        // Inset by one scaled pixel, with sizes clamped at zero so a tiny button never gets a
        // negative rectangle; a radius of half the height keeps the ends round.
        const auto innerH = juce::jmax (0.0f, h - 2.0f * s);
        g.setColour (juce::Colour (0x1a000000));
        g.drawRoundedRectangle (s, s, juce::jmax (0.0f, w - 2.0f * s), innerH, innerH / 2.0f, s);
        g.setColour (Stylesheet::LABEL_COLOR);
    }

    g.drawFittedText (getButtonText(), getLocalBounds(), juce::Justification::centred, 1);
}

//==============================================================================
SpeakerSelectBox::SpeakerSelectBox()
    : juce::ComboBox (juce::String()),
      font (Stylesheet::getNexaRegular())
{
    // Worked by the mouse only: with the keyboard focus, the arrow keys would step the choice.
    setWantsKeyboardFocus (false);
    // IDs start at 1 because the combo box keeps 0 for no selection; the item index, 0 to 2, is
    // what the geometry helpers use.
    addItem ("None", 1);
    addItem ("1", 2);
    addItem ("2", 3);
    // Quietly: a pending notification would write this first choice over the parameter once the
    // owner has bound the box.
    setSelectedItemIndex (SpeakerGeometry::off, juce::dontSendNotification);
    helpText = {};

    speakerOffImage = EmbeddedPictures::image ("Speaker_Off_png");
    speaker1Image = EmbeddedPictures::image ("Speaker_1_png");
    speaker2Image = EmbeddedPictures::image ("Speaker_2_png");

    const std::pair<SpkButton*, const juce::String*> buttons[] { { &button1, &Stylesheet::REAMP_SPK1_STR },
                                                                 { &button2, &Stylesheet::REAMP_SPK2_STR },
                                                                 { &buttonOff, &Stylesheet::REAMP_SPKOFF_STR } };
    const int itemIndices[] { SpeakerGeometry::small, SpeakerGeometry::large, SpeakerGeometry::off };
    for (size_t i = 0; i < std::size (buttons); ++i)
    {
        auto& button = *buttons[i].first;
        // Each button reports with the item index it stands for; the button is a member, so the
        // captured reference lives as long as the box.
        button.onStateChange = [this, &button, index = itemIndices[i]] { buttonStateChanged (button, index); };
        button.helpText = *buttons[i].second;
    }

    setRepaintsOnMouseActivity (true);
    for (auto* button : { &buttonOff, &button1, &button2 })
        addAndMakeVisible (*button);

    showSpeaker (getSelectedItemIndex());
}

SpeakerSelectBox::~SpeakerSelectBox() = default;

void SpeakerSelectBox::buttonStateChanged (SpkButton& button, int itemIndex)
{
    // Only a button turning on changes the selection, and the lit set is then rebuilt from it, so
    // clicking the lit button leaves it lit.
    if (button.getToggleState())
        setSelectedItemIndex (itemIndex, juce::sendNotificationAsync);

    showSpeaker (getSelectedItemIndex());
}

void SpeakerSelectBox::showSpeaker (int itemIndex)
{
    // lit holds the states of 1, 2 and Off in that order; they are set without notification, so
    // lighting the buttons selects nothing.
    const auto lit = SpeakerGeometry::litButtons (itemIndex);
    button1.setToggleState (lit[0], juce::dontSendNotification);
    button2.setToggleState (lit[1], juce::dontSendNotification);
    buttonOff.setToggleState (lit[2], juce::dontSendNotification);
}

const juce::Image& SpeakerSelectBox::getSpeakerImage() const noexcept
{
    // Any other index, including -1 for no selection, shows the large speaker.
    switch (getSelectedItemIndex())
    {
        case SpeakerGeometry::off: return speakerOffImage;
        case SpeakerGeometry::small: return speaker1Image;
        default: return speaker2Image;
    }
}

bool SpeakerSelectBox::hitTest (int x, int y)
{
    // Where this is false the pointer goes to what lies beneath, such as the tops of the
    // microphone sliders the box overlaps.
    return SpeakerGeometry::takesPointer (x, y, getWidth(), getHeight());
}

void SpeakerSelectBox::resized()
{
    // The framework's own layout (its text label) is not used.
    const auto areas = SpeakerGeometry::buttonAreas (scaleFactor);
    font = font.withPointHeight (13.0f * scaleFactor);
    button1.setBounds (areas.one.toNearestInt());
    button2.setBounds (areas.two.toNearestInt());
    buttonOff.setBounds (areas.off.toNearestInt());
}

void SpeakerSelectBox::paint (juce::Graphics& g)
{
    g.setFont (font);
    g.setColour (Stylesheet::LABEL_COLOR);
    g.drawFittedText ("Speaker", SpeakerGeometry::labelArea (getWidth(), getHeight()), juce::Justification::centred, 1);

    const auto& picture = getSpeakerImage();
    // The picture's own size goes to the geometry, and centred placement keeps its proportions
    // inside the area.
    g.drawImage (picture, SpeakerGeometry::pictureArea (getWidth(), getHeight(), scaleFactor, { picture.getWidth(), picture.getHeight() }),
                 juce::RectanglePlacement::centred);
}
