#pragma once

#include "PRM/Preferences.h"
#include "PRM/PresetManager.h"

// The user's favourite presets, kept by name in the preferences (the child "Favourites", one
// child per name): a favourite marks every preset of that name in every category. Keeps the list
// of the library's presets that are favourites and tells its listeners when a name becomes or
// stops being one.
class FavoritesManager : public juce::ValueTree::Listener,
                         public PresetManager::PresetManagerListener
{
public:
    class FavoritesListener
    {
    public:
        virtual ~FavoritesListener() = default;
        virtual void favoriteChanged (const juce::Identifier& presetName, bool isFavourite) = 0;
    };

    static const juce::Identifier FavoriteId;

    FavoritesManager (Preferences& preferences, PresetManager& presetManager);
    ~FavoritesManager() override;

    // The "No Preset" placeholder is never a favourite, and setting it changes nothing. A change
    // the preferences file could not take is undone: a favourite is what is on disk.
    bool isFavorite (const PresetManager::Preset& preset);
    void setFavorite (const PresetManager::Preset& preset, bool isFavourite);

    // The library's presets whose name is a favourite: those of the last rebuild in library
    // order, then later additions in the order they were made.
    juce::Array<PresetManager::Preset> getFavorites() const;

    void addListener (FavoritesListener* listener);
    void removeListener (FavoritesListener* listener);

    void presetListChanged() override;
    void presetChanged (const PresetManager::Preset&) override {}

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

private:
    // Under the preferences' write lock.
    juce::ValueTree getOrCreateFavourites();
    void rebuild();

    mutable juce::ReadWriteLock lock;
    juce::Array<PresetManager::Preset> allPresets;
    juce::Array<PresetManager::Preset> favorites;
    juce::ListenerList<FavoritesListener> listeners;
    Preferences& preferences;
    PresetManager& presetManager;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FavoritesManager)
    JUCE_DECLARE_NON_COPYABLE (FavoritesManager)
};
