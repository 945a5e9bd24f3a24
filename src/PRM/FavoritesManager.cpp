#include "PRM/FavoritesManager.h"

#include "PRM/ListenerCalls.h"

const juce::Identifier FavoritesManager::FavoriteId { "Favourites" };

FavoritesManager::FavoritesManager (Preferences& preferencesToUse, PresetManager& presetManagerToUse)
    : preferences (preferencesToUse),
      presetManager (presetManagerToUse)
{
    // The shared weak-reference record is made here, once, so a reload on the watcher thread
    // only copies it.
    juce::WeakReference<FavoritesManager> { this };

    presetManager.addListener (this);

    const juce::ScopedWriteLock writeLock (preferences.getLock());
    preferences.getTree().addListener (this);
    getOrCreateFavourites();
}

FavoritesManager::~FavoritesManager()
{
    {
        // A reload calls the tree's listeners under the write side; taking it here means the
        // watcher is not inside a call to us while we leave.
        const juce::ScopedWriteLock writeLock (preferences.getLock());
        preferences.getTree().removeListener (this);
    }

    presetManager.removeListener (this);
    masterReference.clear();
}

juce::ValueTree FavoritesManager::getOrCreateFavourites()
{
    const juce::ScopedWriteLock writeLock (preferences.getLock());
    return preferences.getTree().getOrCreateChildWithName (FavoriteId, nullptr);
}

bool FavoritesManager::isFavorite (const PresetManager::Preset& preset)
{
    if (preset.getPresetName() == PresetManager::Invalid)
        return false;

    const juce::ScopedWriteLock writeLock (preferences.getLock());
    return getOrCreateFavourites().getChildWithName (preset.getPresetName()).isValid();
}

void FavoritesManager::setFavorite (const PresetManager::Preset& preset, bool isFavourite)
{
    // The placeholder shown when no preset is current names no preset.
    if (preset.getPresetName() == PresetManager::Invalid)
        return;

    const juce::ScopedWriteLock writeLock (preferences.getLock());
    auto favourites = getOrCreateFavourites();
    const auto& name = preset.getPresetName();

    // Each added or removed child saves the preferences and reaches the child callbacks below.
    // A change the file did not take is undone, unsaved (the file still holds the old), so the
    // stars show what is on disk; the preferences tell the user why.
    if (isFavourite)
    {
        if (favourites.getChildWithName (name).isValid())
            return;

        juce::ValueTree added (name);
        favourites.appendChild (added, nullptr);

        if (preferences.getLastSaveResult().failed())
            preferences.changeWithoutSaving ([&] { favourites.removeChild (added, nullptr); });
    }
    else if (auto existing = favourites.getChildWithName (name); existing.isValid())
    {
        const auto index = favourites.indexOf (existing);
        favourites.removeChild (existing, nullptr);

        if (preferences.getLastSaveResult().failed())
            preferences.changeWithoutSaving ([&] { favourites.addChild (existing, index, nullptr); });
    }
}

juce::Array<PresetManager::Preset> FavoritesManager::getFavorites() const
{
    const juce::ScopedReadLock readLock (lock);
    return favorites;
}

void FavoritesManager::addListener (FavoritesListener* listener)
{
    if (listener == nullptr)
    {
        jassertfalse;
        return;
    }

    listeners.add (listener);
}

void FavoritesManager::removeListener (FavoritesListener* listener)
{
    listeners.remove (listener);
}

void FavoritesManager::presetListChanged()
{
    allPresets = presetManager.getPresetsInCategory (PresetManager::AllCat);
}

void FavoritesManager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Only a child of "Favourites" is a favourite: "Favourites" itself, or any other key a part
    // of the program keeps in the preferences, is none.
    if (! parent.hasType (FavoriteId))
        return;

    const auto name = child.getType();

    {
        const juce::ScopedWriteLock writeLock (lock);

        for (const auto& preset : allPresets)
            if (preset.getPresetName() == name)
                favorites.addIfNotAlreadyThere (preset);
    }

    callEachListener (listeners, [&name] (FavoritesListener& l) { l.favoriteChanged (name, true); });
}

void FavoritesManager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (! parent.hasType (FavoriteId))
        return;

    const auto name = child.getType();

    {
        const juce::ScopedWriteLock writeLock (lock);
        favorites.removeIf ([&name] (const PresetManager::Preset& preset) { return preset.getPresetName() == name; });
    }

    callEachListener (listeners, [&name] (FavoritesListener& l) { l.favoriteChanged (name, false); });
}

void FavoritesManager::valueTreeRedirected (juce::ValueTree&)
{
    // On the thread that replaced the tree (the watcher, under the preferences' write lock):
    // only posts, and the posted rebuild does nothing once this store is gone.
    juce::WeakReference<FavoritesManager> weakThis (this);

    juce::MessageManager::callAsync ([weakThis]
                                     {
                                         if (auto* manager = weakThis.get())
                                             manager->rebuild();
                                     });
}

void FavoritesManager::rebuild()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    const auto favourites = getOrCreateFavourites();
    allPresets = presetManager.getPresetsInCategory (PresetManager::AllCat);

    {
        // Held while the listeners hear of the old list, so one of them may ask for it.
        const juce::ScopedWriteLock writeLock (lock);

        if (! favorites.isEmpty())
        {
            for (const auto& preset : favorites)
            {
                const auto name = preset.getPresetName();
                callEachListener (listeners, [&name] (FavoritesListener& l) { l.favoriteChanged (name, false); });
            }

            favorites.clear();
        }
    }

    for (const auto& preset : allPresets)
    {
        bool isFavourite;

        {
            const juce::ScopedReadLock preferencesLock (preferences.getLock());
            isFavourite = favourites.getChildWithName (preset.getPresetName()).isValid();
        }

        if (! isFavourite)
            continue;

        {
            const juce::ScopedWriteLock writeLock (lock);
            favorites.add (preset);
        }

        const auto name = preset.getPresetName();
        callEachListener (listeners, [&name] (FavoritesListener& l) { l.favoriteChanged (name, true); });
    }
}
