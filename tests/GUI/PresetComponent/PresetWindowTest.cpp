#include "GUI/PresetComponent/PresetWindow.h"

#include "GUI/PresetComponent/PresetBrowserFixture.h"
#include "GUI/PresetComponent/PresetCombo.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

namespace
{
using Row = PresetWindow::PresetModel::PresetListComp;

class PresetWindowTest : public guitest::PresetBrowserFixture
{
protected:
    PresetWindow& makeBrowser()
    {
        browser = std::make_unique<PresetWindow> (*presets, *favourites);
        window.add (*browser, { 10, 10, 358, 358 });
        return *browser;
    }

    juce::String categoryNames() { return browser->getCategoryModel().categories.joinIntoString (", "); }

    void chooseCategory (const juce::String& name)
    {
        const auto row = browser->getCategoryModel().categories.indexOf (name);
        ASSERT_GE (row, 0) << name;
        browser->getCategoryList().selectRow (row);
    }

    // The shown rows as "Category/Name", the selected one marked with a leading ">".
    juce::String shownRows()
    {
        auto& list = browser->getPresetList();
        juce::StringArray rows;
        const auto& model = browser->getPresetModel();
        for (int i = 0; i < model.presets.size(); ++i)
        {
            const auto& p = model.presets.getReference (i);
            rows.add ((list.isRowSelected (i) ? ">" : "") + p.getPresetCategory().toString() + "/" + p.getPresetName().toString());
        }
        return rows.joinIntoString (", ");
    }

    Row* rowComponent (int row) { return dynamic_cast<Row*> (browser->getPresetList().getComponentForRowNumber (row)); }

    std::unique_ptr<PresetWindow> browser;
};

TEST_F (PresetWindowTest, ListsTheFixedCategoriesFirstAndRowsOfTwentySixThirteenToAView)
{
    createManagers();
    auto& w = makeBrowser();
    EXPECT_EQ (categoryNames(), "All, Favourites, User");
    EXPECT_EQ (w.getCategoryList().getModel()->getNumRows(), 3);
    chooseCategory ("All");
    EXPECT_TRUE (shownRows().isEmpty());
    chooseCategory ("User");
    EXPECT_TRUE (shownRows().isEmpty());

    for (auto list : { &w.getCategoryList(), &w.getPresetList() })
    {
        EXPECT_EQ (list->getRowHeight(), 26);
        EXPECT_EQ (list->getNumRowsOnScreen(), 13);
    }
}

TEST_F (PresetWindowTest, LibraryCategoriesFollowInCharacterOrderAndCaseTwinsAreTwo)
{
    for (auto path : { "ambient/Pad.kqp", "Drums/Kick.kqp", "drums/Snare.kqp", "Basic/Bright.kqp", "Favourites/Odd.kqp" })
        addPreset (path);
    createManagers();
    auto& w = makeBrowser();

    EXPECT_EQ (categoryNames(), "All, Favourites, User, Basic, Drums, ambient, drums");
    // One row per library category plus two: the folder "Favourites" leaves a last row empty.
    EXPECT_EQ (w.getCategoryList().getModel()->getNumRows(), 8);
    {
        // Choosing that row, and a preset loaded while it is chosen, are ordinary use: no
        // assertion text.
        const testsupport::CapturingLogger log;
        w.getCategoryList().selectRow (7);
        EXPECT_TRUE (shownRows().isEmpty());
        load ("Basic/Bright.kqp");
        EXPECT_EQ (w.getSelectedCategory(), "Basic");
        EXPECT_FALSE (log.sawAssertion()) << log.messages.joinIntoString ("\n");
    }

    // A preset of the lower-case twin is marked in that category's list.
    chooseCategory ("User");
    load ("drums/Snare.kqp");
    EXPECT_EQ (w.getSelectedCategory(), "drums");
    EXPECT_EQ (shownRows(), ">drums/Snare");
    chooseCategory ("User");
    load ("Drums/Kick.kqp");
    EXPECT_EQ (w.getSelectedCategory(), "Drums");
    EXPECT_EQ (shownRows(), ">Drums/Kick");
}

TEST_F (PresetWindowTest, ChoosingACategoryMarksTheCurrentPresetOnlyInAllAndItsOwn)
{
    for (auto path : { "Basic/A.kqp", "Basic/B.kqp", "Drums/K.kqp" })
        addPreset (path);
    createManagers();
    load ("Basic/B.kqp");
    favourites->setFavorite (preset ("Basic/B.kqp"), true);
    makeBrowser();

    struct Case
    {
        const char* category;
        const char* rows;
    };
    const Case cases[] {
        { "All", "Basic/A, >Basic/B, Drums/K" },
        { "Basic", "Basic/A, >Basic/B" },
        { "Favourites", "Basic/B" }, // a favourite, but not marked when chosen
        { "Drums", "Drums/K" },
        { "User", "" },
    };
    for (const auto& c : cases)
    {
        chooseCategory (c.category);
        EXPECT_EQ (shownRows(), c.rows) << c.category;
    }
}

TEST_F (PresetWindowTest, ARowClickLoadsThePresetKeepsTheBrowserOpenAndFollowsIt)
{
    for (auto path : { "Basic/A.kqp", "Basic/B.kqp", "Drums/K.kqp" })
        addPreset (path);
    createManagers();
    load ("Basic/A.kqp");
    favourites->setFavorite (preset ("Drums/K.kqp"), true);
    auto& w = makeBrowser();
    auto clickRow = [&] (int row)
    {
        auto* component = rowComponent (row);
        ASSERT_NE (component, nullptr);
        // On the name, clear of the star.
        window.click (window.centreOf (*component).translated (40.0f, 0.0f));
    };

    struct Case
    {
        const char* chosen;
        int row;
        const char* loaded;
        const char* shownAfter;
        const char* rowsAfter;
    };
    const Case cases[] {
        { "All", 1, "Basic/B", "All", "Basic/A, >Basic/B, Drums/K" },
        { "Favourites", 0, "Drums/K", "Favourites", ">Drums/K" },
        { "Basic", 0, "Basic/A", "Basic", ">Basic/A, Basic/B" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        chooseCategory (c.chosen);
        clickRow (c.row);
        EXPECT_EQ (current(), c.loaded);
        EXPECT_TRUE (w.isVisible());
        EXPECT_EQ (w.getSelectedCategory(), c.shownAfter);
        EXPECT_EQ (shownRows(), c.rowsAfter);
    }

    // From "Favourites" a preset that is not one moves the browser to its own category, with its
    // row dark and check-marked.
    chooseCategory ("Favourites");
    presets->incrementPreset (true); // Basic/B
    EXPECT_EQ (w.getSelectedCategory(), "Basic");
    EXPECT_EQ (shownRows(), "Basic/A, >Basic/B");
    ASSERT_NE (rowComponent (1), nullptr);
    EXPECT_TRUE (rowComponent (1)->isSelected);
    EXPECT_FALSE (rowComponent (0)->isSelected);
}

TEST_F (PresetWindowTest, ACurrentPresetOutsideTheListsSelectsAllAndNoRow)
{
    addPreset ("Basic/A.kqp");
    createManagers();
    auto& w = makeBrowser();
    EXPECT_EQ (presets->getCurrentPreset().getPresetName(), PresetManager::Invalid);
    EXPECT_EQ (w.getSelectedCategory(), "All");
    EXPECT_EQ (shownRows(), "Basic/A");
}

TEST_F (PresetWindowTest, StarsOfOneNameFollowEachOtherInTheRowsAndTheBar)
{
    for (auto path : { "Basic/Init.kqp", "Drums/Init.kqp", "Drums/K.kqp" })
        addPreset (path);
    createManagers();
    load ("Basic/Init.kqp");
    auto& w = makeBrowser();
    PresetCombo bar (*presets, *favourites, w);
    window.add (bar, { 10, 380, 273, 25 });
    chooseCategory ("All");
    ASSERT_EQ (shownRows(), ">Basic/Init, Drums/Init, Drums/K");

    // Starring the other category's Init in its row lights every Init, the bar's too.
    window.click (window.centreOf (rowComponent (1)->favButton));
    EXPECT_TRUE (rowComponent (0)->favButton.getToggleState());
    EXPECT_TRUE (rowComponent (1)->favButton.getToggleState());
    EXPECT_FALSE (rowComponent (2)->favButton.getToggleState());
    EXPECT_TRUE (bar.getFavoriteButton().getToggleState());
    EXPECT_EQ (current(), "Basic/Init") << "a star click loads nothing";

    // Un-starring in the bar turns them all off at once.
    window.click (window.centreOf (bar.getFavoriteButton()));
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE (rowComponent (row)->favButton.getToggleState()) << row;
    EXPECT_FALSE (favourites->isFavorite (preset ("Drums/Init.kqp")));
}

TEST_F (PresetWindowTest, TheFavouritesListFollowsStarsAfterTheClickHasBeenHandled)
{
    for (auto path : { "Basic/A.kqp", "Basic/B.kqp" })
        addPreset (path);
    createManagers();
    load ("Basic/A.kqp");
    favourites->setFavorite (preset ("Basic/A.kqp"), true);
    favourites->setFavorite (preset ("Basic/B.kqp"), true);
    auto& w = makeBrowser();
    PresetCombo bar (*presets, *favourites, w);
    window.add (bar, { 10, 380, 273, 25 });
    chooseCategory ("Favourites");
    ASSERT_EQ (shownRows(), "Basic/A, Basic/B");

    // The clicked star's row goes, but only once its click is over.
    auto* clicked = rowComponent (1);
    window.click (window.centreOf (clicked->favButton));
    EXPECT_EQ (shownRows(), "Basic/A, Basic/B");
    settle();
    EXPECT_EQ (shownRows(), "Basic/A");

    // Starred again from the bar's preset, and the list grows; a marked row stays marked.
    w.getPresetList().selectRow (0);
    load ("Basic/B.kqp"); // moves to its own category: not a favourite now
    EXPECT_EQ (w.getSelectedCategory(), "Basic");
    chooseCategory ("Favourites");
    w.getPresetList().selectRow (0);
    window.click (window.centreOf (bar.getFavoriteButton()));
    settle();
    EXPECT_EQ (shownRows(), ">Basic/A, Basic/B");
}

TEST_F (PresetWindowTest, ARescanKeepsTheShownCategoryChosenAndListsNewPresets)
{
    for (auto path : { "Basic/A.kqp", "Drums/K.kqp" })
        addPreset (path);
    createManagers();
    load ("Drums/K.kqp");
    auto& w = makeBrowser();
    ASSERT_EQ (w.getSelectedCategory(), "Drums");

    // A category sorted before it and a new preset in it appear on disk.
    addPreset ("Ambient/Pad.kqp");
    addPreset ("Drums/Hat.kqp");
    presets->rescanAndUpdate();
    settle();
    EXPECT_EQ (categoryNames(), "All, Favourites, User, Ambient, Basic, Drums");
    EXPECT_EQ (w.getSelectedCategory(), "Drums");
    EXPECT_EQ (shownRows(), "Drums/Hat, >Drums/K");

    // The shown category disappears: back to "All".
    root.getChildFile ("Drums").deleteRecursively();
    presets->rescanAndUpdate();
    settle();
    EXPECT_EQ (w.getSelectedCategory(), "All");
    EXPECT_EQ (shownRows(), "Basic/A, Ambient/Pad");
}
} // namespace
