/*
 * Ties a FourStateButton to the favourites store: a click writes the new toggle state and reads
 * back what the store kept, favoriteChanged mirrors changes made for a preset of the same name,
 * and showPreset resets both the toggle and the enabled state. The store must outlive the button,
 * since the destructor removes the button as its listener.
 */
#include "GUI/PresetComponent/FavoriteButton.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/Stylesheet.h"

namespace
{
constexpr float disabledOpacity = 0.4f;
}

FavoriteButton::FavoriteButton (const PresetManager::Preset& presetToShow, FavoritesManager& favourites)
    : FourStateButton ("Favorite", nullptr, {}),
      favoritesManager (favourites),
      preset (presetToShow)
{
    offImage = EmbeddedPictures::image ("Fav_Inactive_png");
    offHoverImage = EmbeddedPictures::image ("Fav_InactiveHover_png");
    onImage = EmbeddedPictures::image ("Fav_Active_png");
    onHoverImage = EmbeddedPictures::image ("Fav_ActiveHover_png");

    // Runs after the click has flipped the toggle, so getToggleState is the state being asked for.
    onClick = [this]
    {
        favoritesManager.setFavorite (preset, getToggleState());
        // The store may refuse; the star shows what it holds.
        setToggleState (favoritesManager.isFavorite (preset), juce::dontSendNotification);
    };

    // Sets the first toggle and enabled state before the button starts listening.
    showPreset (preset);
    favoritesManager.addListener (this);
    helpText = Stylesheet::FAVOURITE_STR;
    imageWidth = 12.0f;
    imageHeight = 10.83f;
}

FavoriteButton::~FavoriteButton()
{
    favoritesManager.removeListener (this);
}

void FavoriteButton::showPreset (const PresetManager::Preset& presetToShow)
{
    preset = presetToShow;
    setToggleState (favoritesManager.isFavorite (preset), juce::dontSendNotification);
    setEnabled (preset.getFile() != juce::File());
}

void FavoriteButton::favoriteChanged (const juce::Identifier& presetName, bool isFavourite)
{
    if (presetName == preset.getPresetName())
        setToggleState (isFavourite, juce::dontSendNotification);
}

void FavoriteButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The reduced opacity applies to everything the base class then draws.
    if (! isEnabled())
        g.setOpacity (disabledOpacity);

    FourStateButton::paintButton (g, highlighted, down);
}
