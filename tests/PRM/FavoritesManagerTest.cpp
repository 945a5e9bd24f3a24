#include "PRM/FavoritesManager.h"

#include "PRM/PresetTestFixture.h"

#include <cstdio>

namespace
{
struct RecordingFavouritesListener : FavoritesManager::FavoritesListener
{
    void favoriteChanged (const juce::Identifier& name, bool isFavourite) override
    {
        events.add (name.toString() + (isFavourite ? ":true" : ":false"));
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }

    juce::StringArray events;
    bool allOnMessageThread = true;
};

class Favourites : public testsupport::PresetFixture
{
protected:
    void createAll()
    {
        createManager();
        favourites = std::make_unique<FavoritesManager> (*preferences, *presets);
        favourites->addListener (&heard);
    }

    // Replaces the preferences file as another program would, whole and with a time of its own,
    // so a watcher never meets it half-made.
    void editPreferencesOnDisk (const juce::ValueTree& tree)
    {
        const auto bytes = testsupport::bytesOf (tree);
        const auto next = settingsFile.getSiblingFile ("edited");
        next.replaceWithData (bytes.getData(), bytes.getSize());
        next.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (++edits));
        ASSERT_EQ (std::rename (next.getFullPathName().toRawUTF8(), settingsFile.getFullPathName().toRawUTF8()), 0);
    }

    // The library's presets reach the store with a reload of the preferences, as at start-up.
    void reloadPreferences()
    {
        editPreferencesOnDisk (testsupport::treeInFile (settingsFile));
        preferences->useTimeSlice();
        testsupport::drainMessageLoop();
        heard.events.clear();
    }

    juce::StringArray namesOnDisk() const
    {
        juce::StringArray names;
        for (const auto& child : testsupport::treeInFile (settingsFile).getChildWithName (FavoritesManager::FavoriteId))
            names.add (child.getType().toString());
        return names;
    }

    juce::StringArray favouriteList() const
    {
        juce::StringArray names;
        for (const auto& p : favourites->getFavorites())
            names.add (p.getPresetCategory().toString() + "/" + p.getPresetName().toString());
        return names;
    }

    juce::ValueTree preferencesWithFavourites (std::initializer_list<const char*> names)
    {
        juce::ValueTree tree ("preferences");
        juce::ValueTree list (FavoritesManager::FavoriteId);
        for (auto* name : names)
            list.appendChild (juce::ValueTree (name), nullptr);
        tree.appendChild (list, nullptr);
        return tree;
    }

    RecordingFavouritesListener heard;
    std::unique_ptr<FavoritesManager> favourites;
    int edits = 0;
};
} // namespace

TEST_F (Favourites, AFavouriteIsStoredByNameAndMarksThatNameInEveryCategory)
{
    addPreset ("Basic/Bright.kqp");
    addPreset ("Drums/Bright.kqp");
    addPreset ("Basic/Init.kqp");
    createAll();
    reloadPreferences();

    favourites->setFavorite (preset ("Basic/Bright.kqp"), true);

    EXPECT_EQ (namesOnDisk(), juce::StringArray ("Bright"));
    EXPECT_EQ (heard.events, juce::StringArray ("Bright:true"));
    EXPECT_TRUE (favourites->isFavorite (preset ("Drums/Bright.kqp")));
    EXPECT_FALSE (favourites->isFavorite (preset ("Basic/Init.kqp")));
    EXPECT_EQ (favouriteList(), juce::StringArray ("Basic/Bright", "Drums/Bright"));

    // Marking again or clearing what is not set changes nothing and tells nobody.
    favourites->setFavorite (preset ("Drums/Bright.kqp"), true);
    favourites->setFavorite (preset ("Basic/Init.kqp"), false);
    EXPECT_EQ (namesOnDisk(), juce::StringArray ("Bright"));
    EXPECT_EQ (heard.events.size(), 1);

    favourites->setFavorite (preset ("Drums/Bright.kqp"), false);
    EXPECT_TRUE (namesOnDisk().isEmpty());
    EXPECT_EQ (heard.events, juce::StringArray ("Bright:true", "Bright:false"));
    EXPECT_TRUE (favouriteList().isEmpty());
}

TEST_F (Favourites, AnEditOfThePreferencesOnDiskRebuildsTheListOnTheMessageThread)
{
    addPreset ("Basic/Bright.kqp");
    addPreset ("Drums/Bright.kqp");
    addPreset ("Basic/Init.kqp");
    startWatcher();
    createAll();
    // With a watcher the library is read on its thread: the rebuild below must find it read.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return presets->getPresetsInCategory (PresetManager::AllCat).size() == 3; }, 30000));
    reloadPreferences();
    favourites->setFavorite (preset ("Basic/Bright.kqp"), true);
    heard.events.clear();

    editPreferencesOnDisk (preferencesWithFavourites ({ "Init", "Gone" }));

    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return heard.events.contains ("Init:true"); }));
    EXPECT_EQ (heard.events, juce::StringArray ("Bright:false", "Bright:false", "Init:true"));
    EXPECT_TRUE (heard.allOnMessageThread);
    EXPECT_EQ (favouriteList(), juce::StringArray ("Basic/Init"));
    EXPECT_FALSE (favourites->isFavorite (preset ("Basic/Bright.kqp")));

    // A name without a preset stays stored and marks any preset that later takes it.
    EXPECT_TRUE (favourites->isFavorite (preset ("User/Gone.kqp")));
}

// Other parts keep their own keys in the preferences; a child they add is no favourite.
TEST_F (Favourites, OnlyChildrenOfTheFavouritesListAreFavourites)
{
    addPreset ("Basic/Init.kqp");
    createAll();
    reloadPreferences();

    {
        const juce::ScopedWriteLock writeLock (preferences->getLock());
        preferences->getTree().appendChild (juce::ValueTree ("Init"), nullptr);
    }

    EXPECT_TRUE (heard.events.isEmpty());
    EXPECT_TRUE (favouriteList().isEmpty());
    EXPECT_FALSE (favourites->isFavorite (preset ("Basic/Init.kqp")));
}

TEST_F (Favourites, ARebuildPostedBeforeTheStoreWentDoesNothing)
{
    addPreset ("Basic/Bright.kqp");
    createAll();
    reloadPreferences();
    favourites->setFavorite (preset ("Basic/Bright.kqp"), true);
    heard.events.clear();

    editPreferencesOnDisk (preferencesWithFavourites ({}));
    preferences->useTimeSlice(); // posts the rebuild
    favourites.reset();
    testsupport::drainMessageLoop();

    EXPECT_TRUE (heard.events.isEmpty());
}

// The placeholder shown when no preset is current is no preset: it cannot be a favourite.
TEST_F (Favourites, TheNoPresetPlaceholderIsNeverStored)
{
    createAll();
    reloadPreferences();

    favourites->setFavorite (PresetManager::noPreset(), true);

    EXPECT_TRUE (namesOnDisk().isEmpty());
    EXPECT_TRUE (heard.events.isEmpty());
    EXPECT_FALSE (favourites->isFavorite (PresetManager::noPreset()));
}
