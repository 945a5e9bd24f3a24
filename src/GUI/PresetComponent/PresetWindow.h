#pragma once

#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/PresetComponent/FavoriteButton.h"
#include "PRM/FavoritesManager.h"
#include "PRM/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The preset browser: the categories ("All", "Favourites", "User", then the library's others) on
// the left, the presets of the chosen one on the right, each row with its star and, on the
// current preset's row, a check mark. A click on a row loads that preset; the browser then
// follows the current preset to a category that holds it. The preset bar shows and hides it.
class PresetWindow : public juce::Component,
                     public Scalable,
                     public PresetManager::PresetManagerListener,
                     public FavoritesManager::FavoritesListener,
                     private juce::AsyncUpdater
{
public:
    // The preset list's model: the presets of one category, or the favourites.
    class PresetModel : public juce::ListBoxModel,
                        public PresetManager::PresetManagerListener
    {
    public:
        // One preset row: its star and its name; a click loads the preset.
        class PresetListComp : public juce::Component
        {
        public:
            PresetListComp (const PresetManager::Preset& presetToShow, PresetManager& presets, FavoritesManager& favourites);

            void showPreset (const PresetManager::Preset& presetToShow);

            void mouseDown (const juce::MouseEvent&) override;
            void paint (juce::Graphics&) override;
            void resized() override;

            bool isSelected = false;
            juce::Font font;
            PresetManager::Preset preset;
            PresetManager& presetManager;
            FavoriteButton favButton;
            juce::Image checkmarkImage;

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetListComp)
        };

        PresetModel (PresetManager& presets, FavoritesManager& favourites);
        ~PresetModel() override;

        int getNumRows() override;
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
        juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;

        void presetChanged (const PresetManager::Preset&) override {}
        void presetListChanged() override {}

        // Shows the favourites for "Favourites", else the category's presets; an empty name shows
        // none. The list box is the caller's to update.
        void setCategory (const juce::String& categoryToShow);

        // The row of a preset (file, name and category equal), or -1.
        int indexOf (const PresetManager::Preset& preset) const;

        juce::Identifier category;
        FavoritesManager& favoritesManager;
        PresetManager& presetManager;
        juce::Array<PresetManager::Preset> presets;

    private:
        JUCE_DECLARE_NON_COPYABLE (PresetModel)
    };

    // The category list's model; choosing a category shows its presets.
    class CategoryModel : public juce::ListBoxModel,
                          public PresetManager::PresetManagerListener
    {
    public:
        CategoryModel (juce::ListBox& presetList, PresetModel& presetModel, PresetManager& presets);
        ~CategoryModel() override;

        // The names in display order, read afresh from the library.
        juce::StringArray getCategories() const;

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool isRowSelected) override;
        void selectedRowsChanged (int lastRowSelected) override;

        void presetChanged (const PresetManager::Preset&) override {}
        void presetListChanged() override;

        juce::Image dividerImage;
        juce::Font font;
        juce::ListBox& presetListBox;
        PresetModel& presetModel;
        PresetManager& presetManager;
        juce::StringArray categories;

        // While set, a selected row is only marked: the window keeps the category it shows.
        bool onlyMarkSelection = false;

    private:
        JUCE_DECLARE_NON_COPYABLE (CategoryModel)
    };

    PresetWindow (PresetManager& presets, FavoritesManager& favourites);
    ~PresetWindow() override;

    void presetListChanged() override;
    void presetChanged (const PresetManager::Preset& current) override;
    void favoriteChanged (const juce::Identifier& presetName, bool isFavourite) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ListBox& getCategoryList() noexcept { return categoryListBox; }
    juce::ListBox& getPresetList() noexcept { return presetListBox; }
    PresetModel& getPresetModel() noexcept { return presetModel; }
    CategoryModel& getCategoryModel() noexcept { return categoryModel; }

    // The name of the chosen category, or nothing.
    juce::String getSelectedCategory() const;

private:
    // Re-reads the shown list after the library or, on "Favourites", a star changed: later than
    // the change, since a star's click handler may be what changed it, and after every listener
    // of the library has run.
    void handleAsyncUpdate() override;

    // Selects a preset row and scrolls it into view, or clears the selection for -1.
    void selectPresetRow (int row);

    PresetManager& presetManager;
    FavoritesManager& favoritesManager;
    juce::Font font;
    PresetModel presetModel;
    juce::ListBox presetListBox;
    CategoryModel categoryModel;
    juce::ListBox categoryListBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetWindow)
};
