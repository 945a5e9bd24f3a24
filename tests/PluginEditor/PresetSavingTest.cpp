#include "PluginEditor/PresetSaving.h"

#include "GUI/ControlWindow.h"
#include "GUI/PresetComponent/PresetCombo.h"
#include "GUI/PresetComponent/PresetWindow.h"
#include "GUI/Stylesheet.h"
#include "PluginProcessor/PluginProcessor.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST (PresetSaveTargetTest, AppendsTheExtensionAndKeepsEveryTargetInsideACategoryFolder)
{
    const juce::File root ("/data/Presets"), user ("/data/Presets/User");
    struct Case
    {
        const char* chosen;
        const char* target;
    };
    const Case cases[] {
        { "/data/Presets/User/My Sound", "/data/Presets/User/My Sound.kqp" },
        { "/data/Presets/User/Mine.kqp", "/data/Presets/User/Mine.kqp" },
        { "/data/Presets/User/LOUD.KQP", "/data/Presets/User/LOUD.KQP" },
        { "/data/Presets/User/Warm.Tape", "/data/Presets/User/Warm.Tape.kqp" },
        { "/data/Presets/User/.kqp", "/data/Presets/User/.kqp.kqp" },
        { "/data/Presets/Basic/Bright.kqp", "/data/Presets/Basic/Bright.kqp" },
        { "/data/Presets/Basic/Sub/Deep", "/data/Presets/Basic/Sub/Deep.kqp" },
        // Right in the root it would form a category of its own; outside it, it would never show.
        { "/data/Presets/Loose.kqp", "/data/Presets/User/Loose.kqp" },
        { "/data/Presets", "/data/Presets/User/Presets.kqp" },
        { "/home/someone/Desktop/Outside", "/data/Presets/User/Outside.kqp" },
        { "/data/PresetsOld/Near.kqp", "/data/Presets/User/Near.kqp" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetSaveDialog::targetFor (juce::File (c.chosen), root, user, ".kqp").getFullPathName(), c.target) << c.chosen;

    EXPECT_EQ (PresetSaveDialog::launchFlags, 134);
}

class PresetSavingTest : public ::testing::Test
{
protected:
    PresetSavingTest() { dialog = makeDialog(); }

    ~PresetSavingTest() override
    {
        chmod (user().getFullPathName().toRawUTF8(), 0755);
        dialog.reset();
        processor.reset();
        QuarvoAudioProcessor::getDataDirectory().deleteRecursively();
    }

    std::unique_ptr<PresetSaveDialog> makeDialog()
    {
        auto made = std::make_unique<PresetSaveDialog> (*processor);
        made->askToReplace = [this] (const juce::String& question, std::function<void (bool)> onAnswer)
        {
            questions.add (question);
            pendingAnswer = std::move (onAnswer);
        };
        made->tellFailure = [this] (const juce::String& message) { failures.add (message); };
        return made;
    }

    static juce::File user() { return QuarvoAudioProcessor::getPresetUserDirectory(); }
    PresetManager& presets() { return processor->getPresetManager(); }
    juce::String current() { return presets().getCurrentPreset().getFile().getFullPathName(); }
    juce::Array<PresetManager::Preset> userPresets() { return presets().getPresetsInCategory (PresetManager::UserCat); }

    void turnInput (float db) { processor->getParameterManager().setValue ("master_input", db, true); }

    void answer (bool replace)
    {
        ASSERT_TRUE (pendingAnswer != nullptr);
        auto call = std::move (pendingAnswer);
        pendingAnswer = nullptr;
        call (replace);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<QuarvoAudioProcessor> processor = std::make_unique<QuarvoAudioProcessor>();
    std::unique_ptr<PresetSaveDialog> dialog;
    juce::StringArray questions, failures;
    std::function<void (bool)> pendingAnswer;
};

TEST_F (PresetSavingTest, MySoundIsSavedListedCurrentStarrableAndSurvivesARestart)
{
    turnInput (-7.0f);
    dialog->handleChosenFile (user().getChildFile ("My Sound"));

    const auto saved = user().getChildFile ("My Sound.kqp");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (user().getChildFile ("My Sound").exists());
    EXPECT_EQ (current(), saved.getFullPathName());
    EXPECT_EQ (presets().getCurrentPreset().getPresetName().toString(), "My Sound");
    EXPECT_TRUE (userPresets().contains (PresetManager::Preset (saved, PresetManager::UserCat)));
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_TRUE (failures.isEmpty());
    EXPECT_FALSE (dialog->isBusy());

    {
        // The bar shows it and its star takes a click.
        guitest::ControlWindow window;
        ASSERT_TRUE (window.isOpen());
        PresetWindow browser (presets(), processor->getFavoritesManager());
        PresetCombo bar (presets(), processor->getFavoritesManager(), browser);
        window.add (bar, { 10, 10, 273, 25 });
        EXPECT_EQ (bar.getDisplayedText(), "My Sound");
        window.click (window.centreOf (bar.getFavoriteButton()));
        EXPECT_TRUE (processor->getFavoritesManager().isFavorite (presets().getCurrentPreset()));
    }

    dialog.reset();
    processor.reset();
    processor = std::make_unique<QuarvoAudioProcessor>();

    // The new processor reads its library on its watcher thread.
    const PresetManager::Preset again (saved, PresetManager::UserCat);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return userPresets().contains (again); }, 30000));
    EXPECT_TRUE (processor->getFavoritesManager().isFavorite (again));
    ASSERT_TRUE (presets().loadPreset (again));
    EXPECT_FLOAT_EQ (processor->getParameterManager().getValue ("master_input"), -7.0f);
}

TEST_F (PresetSavingTest, ATargetOutsideTheCategoryFoldersGoesIntoUserUnderItsOwnName)
{
    const auto elsewhere = QuarvoAudioProcessor::getDataDirectory().getSiblingFile ("Elsewhere");
    elsewhere.createDirectory();
    const auto root = QuarvoAudioProcessor::getPresetRootDirectory();

    dialog->handleChosenFile (elsewhere.getChildFile ("Outside"));
    dialog->handleChosenFile (root.getChildFile ("Loose.kqp"));

    EXPECT_FALSE (elsewhere.getChildFile ("Outside.kqp").exists());
    EXPECT_FALSE (root.getChildFile ("Loose.kqp").exists());
    EXPECT_TRUE (user().getChildFile ("Outside.kqp").existsAsFile());
    EXPECT_TRUE (user().getChildFile ("Loose.kqp").existsAsFile());
    EXPECT_EQ (current(), user().getChildFile ("Loose.kqp").getFullPathName());
    EXPECT_EQ (presets().getCategories(), (juce::StringArray { "All", "User" }));
    EXPECT_EQ (userPresets().size(), 2);
    elsewhere.deleteRecursively();
}

TEST_F (PresetSavingTest, AnExistingFileReachedOnlyThroughTheAppendedExtensionIsAskedAbout)
{
    const auto mine = user().getChildFile ("Mine.kqp");
    dialog->handleChosenFile (mine);
    juce::MemoryBlock before;
    ASSERT_TRUE (mine.loadFileAsData (before));
    EXPECT_TRUE (questions.isEmpty()) << "the dialog itself asks about the name it returns";

    turnInput (-3.0f);
    dialog->handleChosenFile (user().getChildFile ("Mine"));
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains ("\"Mine\"")) << questions[0];
    EXPECT_TRUE (dialog->isBusy()) << "a click while the question is open does nothing";
    answer (false);
    EXPECT_FALSE (dialog->isBusy());
    juce::MemoryBlock kept;
    ASSERT_TRUE (mine.loadFileAsData (kept));
    EXPECT_EQ (kept, before);

    // The same for a name outside the folders that lands on it.
    const auto elsewhere = QuarvoAudioProcessor::getDataDirectory().getSiblingFile ("Elsewhere");
    dialog->handleChosenFile (elsewhere.getChildFile ("Mine.kqp"));
    ASSERT_EQ (questions.size(), 2);
    answer (true);
    juce::MemoryBlock replaced;
    ASSERT_TRUE (mine.loadFileAsData (replaced));
    EXPECT_NE (replaced, before);
    EXPECT_EQ (current(), mine.getFullPathName());
    EXPECT_TRUE (failures.isEmpty());
}

TEST_F (PresetSavingTest, AFailedSaveShowsAnAlertAndChangesNothing)
{
    const auto mine = user().getChildFile ("Mine.kqp");
    dialog->handleChosenFile (mine);
    juce::MemoryBlock before;
    ASSERT_TRUE (mine.loadFileAsData (before));
    turnInput (-5.0f);
    processor->getStateTree().setProperty (QuarvoAudioProcessor::hasChangedId, true, nullptr);

    ASSERT_EQ (chmod (user().getFullPathName().toRawUTF8(), 0555), 0);
    {
        // Root writes into a read-only folder all the same; a file-size limit makes its writes
        // fail too.
        std::unique_ptr<testsupport::ScopedFileSizeLimit> fullDisk;
        if (geteuid() == 0)
            fullDisk = std::make_unique<testsupport::ScopedFileSizeLimit> (16);

        dialog->handleChosenFile (user().getChildFile ("Locked"));
        dialog->handleChosenFile (mine);
    }

    ASSERT_EQ (failures.size(), 2);
    EXPECT_TRUE (failures[0].contains ("\"Locked\"")) << failures[0];
    EXPECT_FALSE (user().getChildFile ("Locked.kqp").exists());
    juce::MemoryBlock after;
    ASSERT_TRUE (mine.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (current(), mine.getFullPathName());
    EXPECT_TRUE ((bool) processor->getStateTree()[QuarvoAudioProcessor::hasChangedId]);
    EXPECT_EQ (userPresets().size(), 1);
    EXPECT_FALSE (dialog->isBusy());
}

TEST_F (PresetSavingTest, TheButtonOpensOneDialogAtATimeAndACancelSavesNothing)
{
    guitest::ControlWindow window;
    ASSERT_TRUE (window.isOpen());
    SaveButton button;
    EXPECT_EQ (button.getName(), "Save Preset");
    EXPECT_EQ (button.helpText, Stylesheet::SAVE_PRESET_STR);
    window.add (button, { 20, 20, 34, 34 });
    dialog->connect (button);

    int launches = 0;
    std::function<void (const juce::FileChooser&)> pending;
    dialog->launchChooser = [&] (juce::FileChooser&, int flags, std::function<void (const juce::FileChooser&)> onResult)
    {
        ++launches;
        EXPECT_EQ (flags, PresetSaveDialog::launchFlags);
        pending = std::move (onResult);
    };

    window.click (window.centreOf (button));
    window.click (window.centreOf (button));
    EXPECT_EQ (launches, 1);

    // Cancelled: the result is empty.
    const auto currentBefore = current();
    pending (dialog->getChooser());
    EXPECT_FALSE (dialog->isBusy());
    EXPECT_EQ (user().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (current(), currentBefore);

    window.click (window.centreOf (button));
    EXPECT_EQ (launches, 2);
}

TEST_F (PresetSavingTest, TheButtonsHoverPictureIsDrawnAtHalfOpacity)
{
    SaveButton button;
    button.setSize (34, 34);
    const auto picture = button.getOverImage();
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 68);

    // A point the hover picture covers fully.
    juce::Point<int> opaque { -1, -1 };
    for (int y = 0; y < picture.getHeight() && opaque.x < 0; y += 2)
        for (int x = 0; x < picture.getWidth() && opaque.x < 0; x += 2)
            if (picture.getPixelAt (x, y).getAlpha() == 255 && picture.getPixelAt (x + 1, y + 1).getAlpha() == 255)
                opaque = { x, y };
    ASSERT_GE (opaque.x, 0);

    button.setState (juce::Button::buttonOver);
    const auto shown = button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (opaque.x / 2, opaque.y / 2);
    EXPECT_NEAR (shown.getAlpha(), 128, 3);
    button.setState (juce::Button::buttonNormal);
    const auto normal = button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (opaque.x / 2, opaque.y / 2);
    EXPECT_GT (normal.getAlpha(), 200);
}
} // namespace
