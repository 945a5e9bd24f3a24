/*
 * Draws the Mic/Signal switch as two pictures, each centred in half the width. On lights Mic and
 * dims Signal; off does the reverse.
 */
#include "GUI/IRComponent/MicSignalButton.h"

#include "GUI/EmbeddedPictures.h"

MicSignalButton::MicSignalButton()
    : juce::ToggleButton ("Mic Signal Button"),
      micOnImage (EmbeddedPictures::image ("Mic_On_png")),
      micOffImage (EmbeddedPictures::image ("Mic_Off_png")),
      signalOnImage (EmbeddedPictures::image ("Signal_On_png")),
      signalOffImage (EmbeddedPictures::image ("Signal_Off_png"))
{
    // Worked by the mouse only: with the keyboard focus, Return or Space would switch it.
    setWantsKeyboardFocus (false);
}

std::pair<const juce::Image*, const juce::Image*> MicSignalButton::getShownPictures() const noexcept
{
    // Both halves change together, so exactly one of the two is lit in either state.
    if (getToggleState())
        return { &micOnImage, &signalOffImage };
    return { &micOffImage, &signalOnImage };
}

void MicSignalButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Half is a float, so an odd width such as 41 gives two halves of 20.5 px with no column lost.
    const auto half = (float) getWidth() / 2.0f;
    const auto height = (float) getHeight();
    const auto [left, right] = getShownPictures();
    g.drawImage (*left, { 0.0f, 0.0f, half, height }, juce::RectanglePlacement::centred);
    g.drawImage (*right, { half, 0.0f, (float) getWidth() - half, height }, juce::RectanglePlacement::centred);
}
