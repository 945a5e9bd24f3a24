#pragma once

#include "GUI/PresetComponent/FourStateButton.h"
#include "PRM/FavoritesManager.h"
#include "PRM/PresetManager.h"

// The favourite star of the preset bar and of every browser row. A click stores the star for the
// preset's name; every star showing a preset of that name follows, whoever made the change.
// A preset without a file ("No Preset") cannot be starred: the star is then disabled and dimmed.
class FavoriteButton : public FourStateButton,
                       public FavoritesManager::FavoritesListener
{
public:
    FavoriteButton (const PresetManager::Preset& presetToShow, FavoritesManager& favourites);
    ~FavoriteButton() override;

    // Stands for another preset: its stored star, without storing anything.
    void showPreset (const PresetManager::Preset& presetToShow);

    void favoriteChanged (const juce::Identifier& presetName, bool isFavourite) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    FavoritesManager& favoritesManager;
    PresetManager::Preset preset;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavoriteButton)
};
