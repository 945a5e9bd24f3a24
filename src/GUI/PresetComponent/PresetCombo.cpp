/*
 * Builds the preset bar from PresetLayout's rectangles and PresetManager's notifications.
 * presetChanged stores the preset and hands it to the star, setIsChanged sets the "*" mark, and
 * paint draws the box, the fitted text, the arrows and the magnifier each time. The mouse handlers
 * keep pointer current so that paint can light arrows and dim the magnifier; mouseDown steps
 * presets through the arrow zones or toggles the browser. resized must run before clicks and
 * painting mean anything, since it sets the arrow areas, the font size and the star bounds.
 */
#include "GUI/PresetComponent/PresetCombo.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/PresetComponent/PresetLayout.h"
#include "GUI/StepArrows.h"
#include "GUI/Stylesheet.h"

namespace L = PresetLayout;

// currentPreset is declared before favButton, so it is already built when favButton is given it.
PresetCombo::PresetCombo (PresetManager& presets, FavoritesManager& favourites, juce::Component& browser)
    : currentPreset (juce::File(), "NONE"),
      presetWindow (browser),
      presetManager (presets),
      favoritesManager (favourites),
      favButton (currentPreset, favourites)
{
    presetManager.addListener (this);

    font = Stylesheet::getNexaRegular();
    // Enter and exit repaint through this; mouseMove repaints itself.
    setRepaintsOnMouseActivity (true);

    const auto arrows = StepArrows::load();
    leftArrow = arrows.left;
    leftArrowHover = arrows.leftLit;
    rightArrow = arrows.right;
    rightArrowHover = arrows.rightLit;
    boxImage = EmbeddedPictures::image ("Preset_Box_png");
    searchIcon = EmbeddedPictures::image ("SearchIcon_png");

    addAndMakeVisible (favButton);
    helpText = Stylesheet::PRESET_BAR_STR;
}

PresetCombo::~PresetCombo()
{
    presetManager.removeListener (this);
}

void PresetCombo::presetChanged (const PresetManager::Preset& current)
{
    currentPreset = current;
    favButton.showPreset (current);
    repaint();
}

void PresetCombo::setIsChanged (bool changed)
{
    isChanged = changed;
    repaint();
}

juce::String PresetCombo::getDisplayedText() const
{
    return L::barText (currentPreset.getPresetName().toString(), isChanged);
}

bool PresetCombo::isArrowLit (Arrow arrow) const
{
    const auto area = L::arrowHoverArea (arrow == Arrow::previous ? leftArrowArea : rightArrowArea);
    return pointer.has_value() && area.contains (*pointer) && ! isMouseButtonDown();
}

float PresetCombo::searchIconOpacity() const
{
    return pointer.has_value() ? 0.5f : 1.0f;
}

void PresetCombo::mouseEnter (const juce::MouseEvent& e)
{
    pointer = e.getPosition();
}

void PresetCombo::mouseMove (const juce::MouseEvent& e)
{
    pointer = e.getPosition();
    repaint();
}

void PresetCombo::mouseExit (const juce::MouseEvent&)
{
    pointer.reset();
}

void PresetCombo::mouseDrag (const juce::MouseEvent& e)
{
    pointer = e.getPosition();
}

void PresetCombo::mouseUp (const juce::MouseEvent& e)
{
    // A drag released outside the bar forgets the pointer, so no arrow stays lit.
    if (getLocalBounds().contains (e.getPosition()))
        pointer = e.getPosition();
    else
        pointer.reset();
}

void PresetCombo::mouseDown (const juce::MouseEvent& e)
{
    pointer = e.getPosition();

    // Each arrow takes clicks half its width beyond its edges and is tested before the browser
    // toggle; the return keeps a step from also opening the browser.
    if (L::arrowTakesClick (leftArrowArea, e.position))
    {
        presetManager.incrementPreset (false);
        return;
    }

    if (L::arrowTakesClick (rightArrowArea, e.position))
    {
        presetManager.incrementPreset (true);
        return;
    }

    // Any other press toggles the browser; toFront with true also gives it the keyboard focus.
    presetWindow.setVisible (! presetWindow.isVisible());

    if (presetWindow.isVisible())
        presetWindow.toFront (true);
}

void PresetCombo::resized()
{
    // 13 points at scale 1, following the scale on each resize.
    font = font.withPointHeight (13.0f * scaleFactor);
    leftArrowArea = L::previousArrowArea (getWidth(), getHeight());
    rightArrowArea = L::nextArrowArea (getWidth(), getHeight());
    favButton.setBounds (L::barStarBounds (getWidth(), getHeight(), scaleFactor));
}

void PresetCombo::paint (juce::Graphics& g)
{
    g.drawImage (boxImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    g.setFont (font);
    g.setColour (Stylesheet::PRESET_COMBO_TEXT);
    const auto textArea = L::barTextArea (getWidth(), getHeight(), scaleFactor);
    // Shortened to the text area's width with an ellipsis, then drawn on one line at full width,
    // never squeezed.
    const auto text = L::barText (currentPreset.getPresetName().toString(), isChanged, font, (float) textArea.getWidth());
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1, 1.0f);

    g.drawImage (isArrowLit (Arrow::previous) ? leftArrowHover : leftArrow, leftArrowArea.toFloat(),
                 juce::RectanglePlacement::stretchToFit);
    g.drawImage (isArrowLit (Arrow::next) ? rightArrowHover : rightArrow, rightArrowArea.toFloat(),
                 juce::RectanglePlacement::stretchToFit);

    // Drawn last, so this opacity touches the magnifier only.
    g.setOpacity (searchIconOpacity());
    g.drawImage (searchIcon, L::searchIconArea (scaleFactor), juce::RectanglePlacement::stretchToFit);
}
