#pragma once

#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/HelpEmitter.h"
#include "GUI/PresetComponent/FavoriteButton.h"
#include "PRM/FavoritesManager.h"
#include "PRM/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The preset bar: the current preset's name with a "*" while the state has changed, two arrows
// that step to the previous and next preset, the favourite star, and anywhere else a click that
// opens or closes the preset browser.
class PresetCombo : public juce::Component,
                    public Scalable,
                    public PresetManager::PresetManagerListener,
                    public HelpEmitter
{
public:
    // The browser is only shown, hidden and raised, so any component can stand for it.
    PresetCombo (PresetManager& presets, FavoritesManager& favourites, juce::Component& browser);
    ~PresetCombo() override;

    void presetChanged (const PresetManager::Preset& current) override;
    void presetListChanged() override {}

    // The state's "has_changed" mark, as the editor last passed it.
    void setIsChanged (bool changed);
    bool getIsChanged() const noexcept { return isChanged; }

    // What the bar writes: the name, and the "*" while changed.
    juce::String getDisplayedText() const;

    // Whether an arrow is drawn lit: the pointer within its reach and no button held.
    enum class Arrow
    {
        previous,
        next
    };
    bool isArrowLit (Arrow) const;

    // The magnifier is dimmed while the pointer is over the bar itself, not over the star.
    float searchIconOpacity() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    FavoriteButton& getFavoriteButton() noexcept { return favButton; }

private:
    PresetManager::Preset currentPreset;
    juce::Component& presetWindow;
    PresetManager& presetManager;
    FavoritesManager& favoritesManager;
    FavoriteButton favButton;
    juce::Font font;
    juce::Rectangle<int> leftArrowArea, rightArrowArea;
    bool isChanged = false;
    juce::Image leftArrow, leftArrowHover, rightArrow, rightArrowHover, boxImage, searchIcon;

    // Where the pointer is over the bar, as its own events tell (the X pointer itself need not
    // have moved); none while it is elsewhere or over the star.
    std::optional<juce::Point<int>> pointer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCombo)
};
