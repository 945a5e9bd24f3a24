/*
 * Drives PresetCombo, the preset bar, through real clicks and pointer moves in a window: the text
 * it paints, the favourite star and what happens when saving it fails, stepping with the arrows
 * and lighting them, showing the browser, and its layout at scale 2. Each test writes presets to
 * disk, then makes the managers, loads a preset and only then builds the bar, which is handed a
 * plain component as the browser it shows and hides. Painted text is read back through the glyph
 * recorder, whose text carries no spaces.
 */
#include "GUI/PresetComponent/PresetCombo.h"

#include "GUI/GlyphRecorder.h"
#include "GUI/PresetComponent/PresetBrowserFixture.h"
#include "GUI/PresetComponent/PresetLayout.h"

#include <gtest/gtest.h>

namespace
{
class PresetComboTest : public guitest::PresetBrowserFixture
{
protected:
    // The bar at its place in the window at scale 1, with a plain component standing in for the
    // browser.
    PresetCombo& makeBar()
    {
        // The bar keeps a reference to `browser`; members are destroyed in reverse order, so `bar`
        // goes before the browser it refers to.
        bar = std::make_unique<PresetCombo> (*presets, *favourites, browser);
        // Added hidden, so each test starts with the browser closed and its visibility shows what
        // the bar did.
        window.content().addChildComponent (browser);
        browser.setBounds (0, 60, 300, 300);
        // 273 x 25 is the scale-1 bar size that the PresetLayout calls below are given.
        window.add (*bar, barBounds);
        return *bar;
    }

    // Turns a point in the bar's coordinates into the window's by adding the bar's top-left
    // corner, (20, 20).
    juce::Point<float> at (float x, float y) const { return { (float) barBounds.getX() + x, (float) barBounds.getY() + y }; }

    const juce::Rectangle<int> barBounds { 20, 20, 273, 25 };
    juce::Component browser;
    std::unique_ptr<PresetCombo> bar;
};

TEST_F (PresetComboTest, WithoutAPresetFileShowsNoPresetAndADisabledStar)
{
    createManagers();
    auto& combo = makeBar();
    EXPECT_EQ (combo.getDisplayedText(), "No Preset");
    EXPECT_EQ (guitest::recordText (combo).text(), "NoPreset");

    auto& star = combo.getFavoriteButton();
    EXPECT_FALSE (star.isEnabled());
    // A click on the disabled star neither lights it nor stars the current preset.
    window.click (window.centreOf (star));
    EXPECT_FALSE (star.getToggleState());
    EXPECT_FALSE (favourites->isFavorite (presets->getCurrentPreset()));
    // Nor does the store take that name from anyone else.
    favourites->setFavorite (PresetManager::noPreset(), true);
    EXPECT_FALSE (favourites->isFavorite (PresetManager::noPreset()));
    // The store refuses it too: nothing under the favourites node of the preferences tree bears
    // that name.
    EXPECT_FALSE (preferences->getTree().getChildWithName (FavoritesManager::FavoriteId).getChildWithName (PresetManager::Invalid).isValid());

    // A preset with a file can be starred.
    addPreset ("Basic/Bright.kqp");
    // The preset was written after the managers were made, so the library must rescan before it
    // can be loaded.
    presets->rescanAndUpdate();
    load ("Basic/Bright.kqp");
    EXPECT_EQ (combo.getDisplayedText(), "Bright");
    EXPECT_TRUE (star.isEnabled());
    window.click (window.centreOf (star));
    EXPECT_TRUE (star.getToggleState());
    EXPECT_TRUE (favourites->isFavorite (preset ("Basic/Bright.kqp")));
}

// On a disk that takes nothing more, a click on the star changes nothing that stays: the star
// shows what is saved, and the user is told once, whatever the number of clicks, until saving
// works again.
TEST_F (PresetComboTest, AStarTheFileCouldNotTakeShowsWhatIsSavedAndIsToldOnce)
{
    addPreset ("Basic/Bright.kqp");
    createManagers();
    juce::StringArray told;
    preferences->setFailureReporter ([&told] (const juce::String& reason) { told.add (reason); });
    load ("Basic/Bright.kqp");
    auto& star = makeBar().getFavoriteButton();
    const auto saved = settingsFile.loadFileAsString();

    {
        // Caps the file size at the settings file's present size, so any save that would make it
        // larger fails until the scope ends.
        testsupport::ScopedFileSizeLimit fullDisk ((rlim_t) settingsFile.getSize());

        // Each failed click leaves the star off, as saved.
        for (int click = 0; click < 3; ++click)
        {
            window.click (window.centreOf (star));
            EXPECT_FALSE (star.getToggleState());
            EXPECT_FALSE (favourites->isFavorite (preset ("Basic/Bright.kqp")));
        }
    }

    EXPECT_EQ (settingsFile.loadFileAsString(), saved);
    // One report for three failures, and the file is exactly what it was.
    EXPECT_EQ (told, juce::StringArray { "File too large" });

    window.click (window.centreOf (star));
    ASSERT_TRUE (star.getToggleState());
    // With the cap gone, the click saves and the favourite is in the file itself.
    EXPECT_TRUE (testsupport::treeInFile (settingsFile).getChildWithName (FavoritesManager::FavoriteId).getChildWithName ("Bright").isValid());

    // Cleared on a full disk, it stays on; saving worked in between, so the user hears of it.
    {
        // Eight bytes is below the file's size, so clearing the favourite cannot be saved and the
        // star stays on; the success just before makes this failure reported again.
        testsupport::ScopedFileSizeLimit fullDisk (8);
        window.click (window.centreOf (star));
    }

    EXPECT_TRUE (star.getToggleState());
    EXPECT_TRUE (favourites->isFavorite (preset ("Basic/Bright.kqp")));
    EXPECT_EQ (told.size(), 2);
}

TEST_F (PresetComboTest, ChangedMarkShowsOnlyWhileSetAndALongNameStaysOnOneUnsqueezedLine)
{
    addPreset ("Basic/Bright.kqp");
    addPreset ("User/A Rather Long Preset Name That Will Not Fit.kqp");
    createManagers();
    load ("Basic/Bright.kqp");
    auto& combo = makeBar();

    EXPECT_EQ (guitest::recordText (combo).text(), "Bright");
    combo.setIsChanged (true);
    EXPECT_EQ (guitest::recordText (combo).text(), "Bright*");
    combo.setIsChanged (false);
    EXPECT_EQ (guitest::recordText (combo).text(), "Bright");

    load ("User/A Rather Long Preset Name That Will Not Fit.kqp");
    const auto written = guitest::recordText (combo);
    ASSERT_FALSE (written.glyphs.empty());
    // At 273 x 25 and scale 1 the text area runs from x 76 to 249.
    const auto area = PresetLayout::barTextArea (273, 25, 1.0f);
    for (const auto& glyph : written.glyphs)
    {
        EXPECT_FLOAT_EQ (glyph.origin.y, written.glyphs.front().origin.y) << "one line";
        EXPECT_FLOAT_EQ (glyph.font.getHorizontalScale(), 1.0f) << "never squeezed";
        EXPECT_GE (glyph.origin.x, (float) area.getX());
        EXPECT_LT (glyph.origin.x, (float) area.getRight());
    }

    // Shortened, it keeps the changed mark at its end.
    combo.setIsChanged (true);
    const auto shortened = guitest::recordText (combo).text();
    EXPECT_TRUE (shortened.startsWith ("ARatherLong")) << shortened;
    // The ellipsis comes before the changed mark, so the mark survives shortening.
    EXPECT_TRUE (shortened.endsWith ("...*")) << shortened;
}

TEST_F (PresetComboTest, ArrowsStepThroughTheLibraryAsItDoesWithinHalfAnArrowWidth)
{
    // Two categories, so stepping must cross from Basic into Drums and wrap round.
    for (auto path : { "Basic/A.kqp", "Basic/B.kqp", "Drums/K.kqp" })
        addPreset (path);
    createManagers();
    load ("Basic/A.kqp");
    makeBar();

    const auto next = PresetLayout::nextArrowArea (273, 25).toFloat();
    const auto previous = PresetLayout::previousArrowArea (273, 25).toFloat();
    struct Step
    {
        juce::Point<float> where;
        const char* current;
    };
    // The reach is half the 5-pixel width, 2.5, on every side. The next arrow is (32, 8, 5, 9):
    // its top-right plus 2.4 is x 39.4, inside a reach ending before 39.5; its bottom-left moved
    // by (-2.5, 2.4) is (29.5, 19.4), on the inclusive left edge. From A the steps give B, K, A
    // after wrapping, K backwards, then B.
    const Step steps[] {
        { next.getCentre(), "Basic/B" },
        { next.getTopRight().translated (2.4f, 0.0f), "Drums/K" },   // half a width beside it
        { next.getBottomLeft().translated (-2.5f, 2.4f), "Basic/A" }, // wraps round
        { previous.getCentre(), "Drums/K" },
        { previous.getTopLeft().translated (-2.5f, -2.5f), "Basic/B" },
    };
    for (const auto& step : steps)
    {
        window.click (at (step.where.x, step.where.y));
        EXPECT_EQ (current(), step.current);
        EXPECT_FALSE (browser.isVisible()) << "a step never opens the browser";
    }

    // Just beyond the reach of an arrow the click toggles the browser instead.
    window.click (at (previous.getX() - 2.6f, previous.getCentreY()));
    EXPECT_EQ (current(), "Basic/B");
    EXPECT_TRUE (browser.isVisible());
}

TEST_F (PresetComboTest, AClickElsewhereShowsAndRaisesTheBrowserAndTheNextHidesIt)
{
    createManagers();
    auto& combo = makeBar();
    juce::Component cover;
    // Added after the browser, so it lies in front of it.
    window.add (cover, { 0, 60, 300, 300 }); // in front of the browser
    ASSERT_GT (window.content().getIndexOfChildComponent (&cover), window.content().getIndexOfChildComponent (&browser));

    // (150, 12) lies in the text area, clear of the arrows and the star.
    window.click (at (150.0f, 12.0f));
    EXPECT_TRUE (browser.isVisible());
    // Showing the browser also brings it to the front, above the cover.
    EXPECT_GT (window.content().getIndexOfChildComponent (&browser), window.content().getIndexOfChildComponent (&cover));

    window.click (at (150.0f, 12.0f));
    EXPECT_FALSE (browser.isVisible());

    // A click on the star is the star's.
    addPreset ("Basic/Bright.kqp");
    presets->rescanAndUpdate();
    load ("Basic/Bright.kqp");
    window.click (window.centreOf (combo.getFavoriteButton()));
    EXPECT_FALSE (browser.isVisible());
}

TEST_F (PresetComboTest, ArrowsLightUnderThePointerAndTheMagnifierDimsOverTheBarOnly)
{
    addPreset ("Basic/Bright.kqp");
    createManagers();
    load ("Basic/Bright.kqp");
    auto& combo = makeBar();
    using Arrow = PresetCombo::Arrow;

    window.move (at (20.0f, 12.0f)); // 1 pixel right of the previous arrow
    EXPECT_TRUE (combo.isArrowLit (Arrow::previous));
    EXPECT_FALSE (combo.isArrowLit (Arrow::next));
    // Over the bar the magnifier is drawn at half opacity.
    EXPECT_FLOAT_EQ (combo.searchIconOpacity(), 0.5f);

    // The previous arrow's hover area is (12, 6, 9, 13), x 12 to 20, so 20 lights it and 21 does
    // not, though clicks reach up to 21.5.
    window.move (at (21.0f, 12.0f)); // clicks would step here, but it is not lit
    EXPECT_FALSE (combo.isArrowLit (Arrow::previous));

    window.move (at (34.0f, 12.0f));
    EXPECT_TRUE (combo.isArrowLit (Arrow::next));
    // While the button is held the arrow goes unlit; it lights again on release with the pointer
    // still over it.
    window.press (at (34.0f, 12.0f));
    EXPECT_FALSE (combo.isArrowLit (Arrow::next)) << "not while a button is held";
    window.release (at (34.0f, 12.0f));
    EXPECT_TRUE (combo.isArrowLit (Arrow::next));

    window.move (window.centreOf (combo.getFavoriteButton()));
    EXPECT_FLOAT_EQ (combo.searchIconOpacity(), 1.0f) << "over the star the magnifier is not dimmed";
    EXPECT_FALSE (combo.isArrowLit (Arrow::previous));

    window.moveAway();
    EXPECT_FLOAT_EQ (combo.searchIconOpacity(), 1.0f);
}

TEST_F (PresetComboTest, ScaleTwoPlacesTheStarAndTheTextForTheLargerBar)
{
    addPreset ("Basic/Bright.kqp");
    createManagers();
    load ("Basic/Bright.kqp");
    auto& combo = makeBar();
    combo.setBounds (20, 20, 546, 50);
    combo.setScaleFactor (2.0f);

    auto& star = combo.getFavoriteButton();
    // Matches barStarBounds (546, 50, 2) in the layout test, and the star takes the bar's scale.
    EXPECT_EQ (star.getBounds(), (juce::Rectangle<int> (98, 1, 48, 48)));
    EXPECT_FLOAT_EQ (star.scaleFactor, 2.0f);
    EXPECT_FLOAT_EQ (star.imageArea().getWidth(), 24.0f);

    const auto written = guitest::recordText (combo);
    ASSERT_FALSE (written.glyphs.empty());
    // 26-point text, starting no further left than x 152, the left edge of the scale-2 text area.
    EXPECT_FLOAT_EQ (written.glyphs.front().font.getHeightInPoints(), 26.0f);
    EXPECT_GE (written.glyphs.front().origin.x, 152.0f);

    // The arrows' reach doubles with them.
    window.click (at (PresetLayout::nextArrowArea (546, 50).getRight() + 4.9f, 20.0f));
    EXPECT_EQ (current(), "Basic/Bright") << "one preset: stepping comes back to it";
    EXPECT_FALSE (browser.isVisible());
}
} // namespace
