/*
 * Drives the preset save dialog against the processor's real data folder, with its replace
 * question, failure alert and name-problem alert swapped for recorders so each test can read what
 * the user would be told and give the answers itself. The first tests call the dialog's static
 * helpers directly: where a chosen file is saved, what name the user typed and why it is refused,
 * and whether an alert quoting a long name fits the editor. The fixture tests call
 * handleChosenFile as the chooser's result would, then check the disk, the current preset, the
 * user list, the changed mark and isBusy. Later tests rebuild the processor to see what a restart
 * keeps and what a start removes.
 */
#include "PluginEditor/PresetSaving.h"

#include "GUI/ControlWindow.h"
#include "GUI/PresetComponent/PresetCombo.h"
#include "GUI/PresetComponent/PresetWindow.h"
#include "GUI/Stylesheet.h"
#include "PluginEditor/EditorAlert.h"
#include "PluginProcessor/PluginProcessor.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST (PresetSaveTargetTest, AppendsTheExtensionAndKeepsEveryTargetInsideACategoryFolder)
{
    // Only paths are compared. A choice inside a category folder keeps its folder; the root
    // itself, a loose file in it or any folder outside it sends the file into the user folder
    // under its own name.
    const juce::File root ("/data/Presets"), user ("/data/Presets/User");
    struct Case
    {
        const char* chosen;
        const char* target;
    };
    // Each case pairs the chooser's file with the full path targetFor must give. "Warm.Tape" keeps
    // its dot and gains ".kqp", "LOUD.KQP" is left alone, so the extension is matched regardless
    // of case, and ".kqp" alone gains a second one. "/data/PresetsOld" starts with the root's
    // characters but is not inside it.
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

    // The chooser flags are pinned here; the button test checks that the launch hook receives this
    // same value.
    EXPECT_EQ (PresetSaveDialog::launchFlags, 134);
}

// What the user typed, as the returned file shows it, and what keeps it from being a name: a
// folder separator, nothing but the extension, more than the file system's 255 bytes with the
// extension it gets. The message names the fault; an empty one lets the name pass.
TEST (PresetSaveNameTest, ANameNoFileCanTakeIsRefusedWithWhatIsWrongWithIt)
{
    testsupport::ScopedTempFolder home;
    const auto user = home / "Presets/User";
    ASSERT_TRUE (user.createDirectory().wasOk());
    // Counted in bytes, not characters: 125 of these plus "x" is 251 bytes, 255 with ".kqp", and
    // passes; 126 of them is 252, 256 with the extension, and is refused.
    const juce::String accented = juce::String::fromUTF8 ("\xc3\xa9"); // two bytes

    struct Case
    {
        juce::String typed;
        const char* problem; // a part of the message; empty: the name will do
    };
    // At the edge, 251 x's gain ".kqp" for 255 bytes and pass, while 252 reach 256. 251 x's
    // already ending in ".kqp" make 255 and get no second extension. 300 plus ".kqp" make 304.
    // "..kqp" passes, but ".kqp" and " .kqp" are refused.
    const Case cases[] {
        { "My Sound", "" },
        { "Warm.Tape", "" },
        { "Mine.kqp", "" },
        { "..kqp", "" },
        { juce::String::repeatedString ("x", 251), "" },
        { juce::String::repeatedString ("x", 251) + ".kqp", "" },
        { juce::String::repeatedString (accented, 125) + "x", "" },
        { "a/b", "holds \"/\"" },
        { "Drums/Kick", "holds \"/\"" },
        { ".kqp", "is only the extension" },
        { ".KQP", "is only the extension" },
        { " .kqp", "is only the extension" },
        { juce::String::repeatedString ("x", 252), "at most 255 bytes with \".kqp\", and this one has 256" },
        { juce::String::repeatedString ("x", 300) + ".kqp", "this one has 304" },
        { juce::String::repeatedString (accented, 126), "this one has 256" },
    };

    for (const auto& c : cases)
    {
        // The typed text is recovered from the file the chooser would return, so "a/b" comes back
        // with its separator rather than as a file in a folder "a".
        const auto typed = PresetSaveDialog::typedNameOf (user.getChildFile (c.typed), user.getParentDirectory());
        EXPECT_EQ (typed, c.typed);
        // A file outside the root comes back as "Elsewhere/" plus the typed text, keeping the
        // folder that leads away.
        EXPECT_EQ (PresetSaveDialog::typedNameOf (home.get().getChildFile ("Elsewhere/" + c.typed), user.getParentDirectory()),
                   "Elsewhere/" + c.typed);
        // nameProblem judges the recovered text, so each refusal below is tested on what the user
        // typed.
        const auto problem = PresetSaveDialog::nameProblem (typed, ".kqp");

        // An empty expected part means any message is a failure; otherwise the message need only
        // contain that part.
        if (juce::String (c.problem).isEmpty())
            EXPECT_TRUE (problem.isEmpty()) << c.typed << ": " << problem;
        else
            EXPECT_TRUE (problem.contains (c.problem)) << c.typed << ": " << problem;
    }

    // Preset folders deleted while the dialog was open are made again by the save, not typed.
    const auto gone = home / "Gone/Presets";
    // This root was never created on disk, yet the name still comes back without the "User/" in
    // front.
    EXPECT_EQ (PresetSaveDialog::typedNameOf (gone.getChildFile ("User/Mine"), gone), "Mine");
}

// An alert inside the editor stays inside it at the smallest and the design scale, whatever the
// length of what it quotes, and its long words are shortened so that the text wraps.
TEST (PresetSaveNameTest, AnAlertWithALongNameFitsTheEditor)
{
    // Alerts are real components, so the GUI side of the library must be initialised before the
    // window opens.
    juce::ScopedJuceInitialiser_GUI gui;
    // The window has the design size; the two editor sizes below are half of it and all of it.
    guitest::ControlWindow window ({ 10, 10, 982, 520 });
    ASSERT_TRUE (window.isOpen());
    const auto message = PresetSaveDialog::nameProblem (juce::String::repeatedString ("x", 300), ".kqp");
    EXPECT_TRUE (message.contains (juce::String::fromUTF8 ("\xe2\x80\xa6"))) << message;
    // The quoted name is shortened inside the message: no run of 25 x's is left, so the text can
    // break into lines.
    EXPECT_FALSE (message.contains (juce::String::repeatedString ("x", 25)));

    for (const auto size : { juce::Rectangle<int> (491, 260), juce::Rectangle<int> (982, 520) })
    {
        juce::Component editor;
        window.add (editor, size);
        // The plain Component is the parent, so the alert becomes one of its children and is sized
        // from it.
        EditorAlert::show (&editor, "Another name, please", message, { "OK" }, nullptr);

        juce::AlertWindow* alert = nullptr;

        for (auto* child : editor.getChildren())
            if (auto* found = dynamic_cast<juce::AlertWindow*> (child))
                alert = found;

        // A missing alert stops this case here instead of dereferencing null below.
        ASSERT_NE (alert, nullptr);
        // The whole alert rectangle, not just its origin, must lie inside the editor's local area.
        EXPECT_TRUE (editor.getLocalBounds().contains (alert->getBounds())) << alert->getBounds().toString();

        // Closing removes the alert, so the local editor leaves scope with no child still in it.
        EditorAlert::closeAllInside (editor);
        EXPECT_EQ (editor.getNumChildComponents(), 0);
    }
}

// Each test gets a fresh processor and a dialog whose three user-facing hooks record into the
// arrays below; the destructor deletes the data folder so the next test starts empty.
class PresetSavingTest : public ::testing::Test
{
protected:
    PresetSavingTest() { dialog = makeDialog(); }

    ~PresetSavingTest() override
    {
        // One test makes the user folder read-only; write permission comes back first, or the
        // recursive delete could not remove what lies inside it.
        chmod (user().getFullPathName().toRawUTF8(), 0755);
        // The dialog is built from *processor, so it goes first, and the data folder goes last.
        dialog.reset();
        processor.reset();
        QuarvoAudioProcessor::getDataDirectory().deleteRecursively();
    }

    std::unique_ptr<PresetSaveDialog> makeDialog()
    {
        auto made = std::make_unique<PresetSaveDialog> (*processor);
        // The question is recorded and its callback kept, so the test decides later, through
        // answer(), whether the file is replaced.
        made->askToReplace = [this] (const juce::String& question, std::function<void (bool)> onAnswer)
        {
            questions.add (question);
            pendingAnswer = std::move (onAnswer);
        };
        made->tellFailure = [this] (const juce::String& message) { failures.add (message); };
        // The close callback is kept; calling it does what dismissing the alert would, and the
        // dialog then launches the chooser again.
        made->tellNameProblem = [this] (const juce::String& message, std::function<void()> onClosed)
        {
            nameProblems.add (message);
            closeNameProblem = std::move (onClosed);
        };
        return made;
    }

    // Static, since the folder comes from the processor class, so the destructor can use it at any
    // time.
    static juce::File user() { return QuarvoAudioProcessor::getPresetUserDirectory(); }
    PresetManager& presets() { return processor->getPresetManager(); }
    juce::String current() { return presets().getCurrentPreset().getFile().getFullPathName(); }
    juce::Array<PresetManager::Preset> userPresets() { return presets().getPresetsInCategory (PresetManager::UserCat); }

    // Changing a saved parameter makes two saves of the same file produce different bytes.
    void turnInput (float db) { processor->getParameterManager().setValue ("master_input", db, true); }

    void answer (bool replace)
    {
        ASSERT_TRUE (pendingAnswer != nullptr);
        // The slot is emptied before the call, not after, so a new question asked during the
        // answer is kept rather than wiped.
        auto call = std::move (pendingAnswer);
        pendingAnswer = nullptr;
        call (replace);
    }

    // Declared first: the library is initialised before the processor and, members being destroyed
    // in reverse order, torn down after it.
    juce::ScopedJuceInitialiser_GUI gui;
    // Built before the constructor body runs, which makeDialog relies on.
    std::unique_ptr<QuarvoAudioProcessor> processor = std::make_unique<QuarvoAudioProcessor>();
    std::unique_ptr<PresetSaveDialog> dialog;
    juce::StringArray questions, failures, nameProblems;
    std::function<void()> closeNameProblem;
    std::function<void (bool)> pendingAnswer;
};

TEST_F (PresetSavingTest, MySoundIsSavedListedCurrentStarrableAndSurvivesARestart)
{
    // -7 dB is read back after the restart to show that the saved file holds the state.
    turnInput (-7.0f);
    // The chooser's file without an extension, as typing "My Sound" gives it.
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
        // Bar and browser use the processor's own managers, so the bar shows the new current
        // preset and its star writes that favourite.
        PresetWindow browser (presets(), processor->getFavoritesManager());
        PresetCombo bar (presets(), processor->getFavoritesManager(), browser);
        window.add (bar, { 10, 10, 273, 25 });
        EXPECT_EQ (bar.getDisplayedText(), "My Sound");
        window.click (window.centreOf (bar.getFavoriteButton()));
        EXPECT_TRUE (processor->getFavoritesManager().isFavorite (presets().getCurrentPreset()));
    }

    // A restart: the second processor reads the same data folder from disk.
    dialog.reset();
    processor.reset();
    processor = std::make_unique<QuarvoAudioProcessor>();

    // The new processor reads its library on its watcher thread.
    const PresetManager::Preset again (saved, PresetManager::UserCat);
    // The message loop runs for up to 30000 ms until the background read lists the saved file.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return userPresets().contains (again); }, 30000));
    EXPECT_TRUE (processor->getFavoritesManager().isFavorite (again));
    ASSERT_TRUE (presets().loadPreset (again));
    EXPECT_FLOAT_EQ (processor->getParameterManager().getValue ("master_input"), -7.0f);
}

TEST_F (PresetSavingTest, ATargetOutsideTheCategoryFoldersGoesIntoUserUnderItsOwnName)
{
    // A sibling of the data folder, so it lies outside the preset root.
    const auto elsewhere = QuarvoAudioProcessor::getDataDirectory().getSiblingFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk()) << "the dialog returns files in folders that exist";
    elsewhere.createDirectory();
    const auto root = QuarvoAudioProcessor::getPresetRootDirectory();

    // Neither choice is in a category folder: one is outside the root, one loose in the root
    // itself.
    dialog->handleChosenFile (elsewhere.getChildFile ("Outside"));
    dialog->handleChosenFile (root.getChildFile ("Loose.kqp"));

    EXPECT_FALSE (elsewhere.getChildFile ("Outside.kqp").exists());
    EXPECT_FALSE (root.getChildFile ("Loose.kqp").exists());
    EXPECT_TRUE (user().getChildFile ("Outside.kqp").existsAsFile());
    EXPECT_TRUE (user().getChildFile ("Loose.kqp").existsAsFile());
    EXPECT_EQ (current(), user().getChildFile ("Loose.kqp").getFullPathName());
    // No category appears for the root or the outside folder.
    EXPECT_EQ (presets().getCategories(), (juce::StringArray { "All", "User" }));
    EXPECT_EQ (userPresets().size(), 2);
    // Removed here because the fixture deletes only the data folder.
    elsewhere.deleteRecursively();
}

TEST_F (PresetSavingTest, AnExistingFileReachedOnlyThroughTheAppendedExtensionIsAskedAbout)
{
    const auto mine = user().getChildFile ("Mine.kqp");
    // The first save creates Mine.kqp; its bytes are kept for comparison.
    dialog->handleChosenFile (mine);
    juce::MemoryBlock before;
    ASSERT_TRUE (mine.loadFileAsData (before));
    EXPECT_TRUE (questions.isEmpty()) << "the dialog itself asks about the name it returns";

    turnInput (-3.0f);
    // "Mine" reaches Mine.kqp only once the extension is added, which the chooser could not warn
    // about, so the dialog asks and quotes the typed name.
    dialog->handleChosenFile (user().getChildFile ("Mine"));
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains ("\"Mine\"")) << questions[0];
    EXPECT_TRUE (dialog->isBusy()) << "a click while the question is open does nothing";
    // Declined: the file keeps the first save's bytes although the input is now -3 dB.
    answer (false);
    EXPECT_FALSE (dialog->isBusy());
    juce::MemoryBlock kept;
    ASSERT_TRUE (mine.loadFileAsData (kept));
    EXPECT_EQ (kept, before);

    // The same for a name outside the folders that lands on it.
    const auto elsewhere = QuarvoAudioProcessor::getDataDirectory().getSiblingFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk()) << "the dialog returns files in folders that exist";
    // An outside Mine.kqp is redirected onto the user folder's Mine.kqp and is asked about too.
    dialog->handleChosenFile (elsewhere.getChildFile ("Mine.kqp"));
    ASSERT_EQ (questions.size(), 2);
    // Accepted: the file is rewritten with the -3 dB state and becomes current.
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
    // The changed mark is set so the test can show that a failed save leaves it standing.
    processor->getStateTree().setProperty (QuarvoAudioProcessor::hasChangedId, true, nullptr);

    ASSERT_EQ (chmod (user().getFullPathName().toRawUTF8(), 0555), 0);
    // Root (or a process holding a capability over files) writes into a read-only folder all the
    // same; a file-size limit makes its writes fail too.
    const bool folderRefusesWrites = testsupport::openIsRefused (user().getChildFile ("probe"), O_WRONLY | O_CREAT | O_EXCL);
    {
        // The size limit is set only when permissions alone would not make writes fail, and it
        // ends with the two saves.
        std::unique_ptr<testsupport::ScopedFileSizeLimit> fullDisk;
        if (! folderRefusesWrites)
            fullDisk = std::make_unique<testsupport::ScopedFileSizeLimit> (16);

        // A new file and an overwrite of Mine.kqp; each failure arrives through tellFailure.
        dialog->handleChosenFile (user().getChildFile ("Locked"));
        dialog->handleChosenFile (mine);
    }

    ASSERT_EQ (failures.size(), 2);
    EXPECT_TRUE (failures[0].contains ("\"Locked\"")) << failures[0];
    // With the system's reason, not a guess.
    EXPECT_TRUE (failures[0].contains (folderRefusesWrites ? ": Permission denied." : ": File too large.")) << failures[0];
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
    // Counts launches, checks the flags and keeps the result callback so the test delivers the
    // result later.
    dialog->launchChooser = [&] (juce::FileChooser&, int flags, std::function<void (const juce::FileChooser&)> onResult)
    {
        ++launches;
        EXPECT_EQ (flags, PresetSaveDialog::launchFlags);
        pending = std::move (onResult);
    };

    window.click (window.centreOf (button));
    // This click comes while the first chooser is still open, so it must launch nothing.
    window.click (window.centreOf (button));
    EXPECT_EQ (launches, 1);

    // Cancelled: the result is empty.
    const auto currentBefore = current();
    // The chooser with nothing chosen is how a cancel arrives: nothing is written, current is
    // unchanged, and the dialog is free.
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
    // The hover picture is twice the button's width, so each button pixel covers a 2 by 2 block;
    // hence the steps of two and the halved coordinates below.
    EXPECT_EQ (picture.getWidth(), 68);

    // A point the hover picture covers fully.
    juce::Point<int> opaque { -1, -1 };
    // A block counts only if its top-left and bottom-right pixels are both opaque, so the button
    // pixel it maps to is not blended with transparent edges.
    for (int y = 0; y < picture.getHeight() && opaque.x < 0; y += 2)
        for (int x = 0; x < picture.getWidth() && opaque.x < 0; x += 2)
            if (picture.getPixelAt (x, y).getAlpha() == 255 && picture.getPixelAt (x + 1, y + 1).getAlpha() == 255)
                opaque = { x, y };
    ASSERT_GE (opaque.x, 0);

    button.setState (juce::Button::buttonOver);
    const auto shown = button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (opaque.x / 2, opaque.y / 2);
    // Half of 255 is about 128; the tolerance of 3 allows for rounding.
    EXPECT_NEAR (shown.getAlpha(), 128, 3);
    button.setState (juce::Button::buttonNormal);
    const auto normal = button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (opaque.x / 2, opaque.y / 2);
    // Normally the same point is near opaque, so the halving comes from the hover state.
    EXPECT_GT (normal.getAlpha(), 200);
}
} // namespace

namespace
{
// A name no file can take writes nothing: the user is told why, and the dialog opens again for
// another name.
TEST_F (PresetSavingTest, ARefusedNameWritesNothingAndTheDialogOpensAgain)
{
    int launches = 0;
    // The hook only counts, since each refused name reopens the chooser once its alert closes.
    dialog->launchChooser = [&launches] (juce::FileChooser&, int, std::function<void (const juce::FileChooser&)>) { ++launches; };
    const auto before = current();

    for (const auto& typed : { juce::String ("a/b"), juce::String (".kqp"), juce::String::repeatedString ("x", 300) })
    {
        dialog->handleChosenFile (user().getChildFile (typed));
        ASSERT_TRUE (closeNameProblem != nullptr) << typed;
        // The dialog counts as busy until the alert is closed.
        EXPECT_TRUE (dialog->isBusy());
        // Empties the kept callback and calls it, as closing the alert would.
        std::exchange (closeNameProblem, nullptr)();
    }

    // Three names, three alerts and three reopenings, with no save failure and no file written.
    EXPECT_EQ (launches, 3);
    EXPECT_EQ (nameProblems.size(), 3);
    EXPECT_TRUE (failures.isEmpty());
    EXPECT_EQ (user().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (current(), before);
}

// Every name the file system takes can be saved, and saved again over itself: the longest too.
TEST_F (PresetSavingTest, TheLongestNamesAreSavedAndSavedAgain)
{
    // With ".kqp" these are 234, 244 and 255 bytes, the last at the limit.
    for (int length : { 230, 240, 251 })
    {
        const auto file = user().getChildFile (juce::String::repeatedString ("n", length) + ".kqp");

        for (int time = 0; time < 2; ++time)
        {
            // 0 then -1 dB, so the second save writes different content over the first.
            turnInput ((float) -time);
            dialog->handleChosenFile (file);
            EXPECT_TRUE (failures.isEmpty()) << length << ": " << failures.joinIntoString ("; ");
            EXPECT_EQ (current(), file.getFullPathName());
        }
    }

    EXPECT_EQ (userPresets().size(), 3);
    // Three entries after six saves: each second save replaced its file, and nothing else was left
    // beside them.
    EXPECT_EQ (user().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

// The data folder deleted while running: the dialog starts in a user folder made again, a save
// makes the preset folders again, and a star makes the preferences file again.
TEST_F (PresetSavingTest, AfterTheDataFolderWasDeletedSavingMakesItsFoldersAgain)
{
    const auto data = QuarvoAudioProcessor::getDataDirectory();
    const auto userFolder = data.getChildFile ("Presets/User");
    testsupport::removeFolderTree (data);

    // A hook that does nothing lets open() run without a real chooser.
    dialog->launchChooser = [] (juce::FileChooser&, int, std::function<void (const juce::FileChooser&)>) {};
    dialog->open();
    // Opening makes the user folder again for the chooser to start in.
    EXPECT_TRUE (userFolder.isDirectory());

    // Gone again before the result arrives, so the save itself must make the folders.
    testsupport::removeFolderTree (data);
    dialog->handleChosenFile (userFolder.getChildFile ("Mine"));

    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("; ");
    const auto mine = userFolder.getChildFile ("Mine.kqp");
    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_EQ (current(), mine.getFullPathName());

    testsupport::removeFolderTree (data);
    // With the folder gone once more, the favourite must write a new settings.pref that holds
    // "Mine".
    processor->getFavoritesManager().setFavorite (presets().getCurrentPreset(), true);
    EXPECT_TRUE (testsupport::treeInFile (data.getChildFile ("settings.pref"))
                     .getChildWithName (FavoritesManager::FavoriteId)
                     .getChildWithName ("Mine")
                     .isValid());
}

// On a full disk the user hears once what could not be saved and why, through whoever shows the
// processor's notices; the favourite stays as the disk has it.
TEST_F (PresetSavingTest, AFavouriteTheDiskCouldNotTakeIsToldOnceWithItsFileAndReason)
{
    dialog->handleChosenFile (user().getChildFile ("Mine"));
    const auto mine = presets().getCurrentPreset();
    auto& favourites = processor->getFavoritesManager();
    auto& notices = processor->getSaveFailureNotices();
    juce::StringArray shown;
    notices.setPresenter ([&shown] (const juce::String& message) { shown.add (message); });

    {
        // An 8-byte limit makes the settings write fail; the preset is marked twice while it
        // holds.
        testsupport::ScopedFileSizeLimit fullDisk (8);
        favourites.setFavorite (mine, true);
        favourites.setFavorite (mine, true);
    }

    // The notice arrives through the message loop; the queue is then drained so that a second
    // notice would also be counted.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&shown] { return ! shown.isEmpty(); }));
    testsupport::drainMessageLoop();
    // The presenter is removed while the array it captured still exists.
    notices.setPresenter (nullptr);

    ASSERT_EQ (shown.size(), 1);
    const auto settings = QuarvoAudioProcessor::getDataDirectory().getChildFile ("settings.pref");
    EXPECT_TRUE (shown[0].contains ("\"" + settings.getFullPathName() + "\": File too large")) << shown[0];
    // The favourite reads as unset, as the disk never received it.
    EXPECT_FALSE (favourites.isFavorite (mine));
}

// Temporary files that a killed save left in the data folder and the preset folders are gone
// after the next start; one written just now (another copy at work) stays.
TEST_F (PresetSavingTest, TemporaryFilesAKillLeftAreRemovedAtTheNextStart)
{
    const auto data = QuarvoAudioProcessor::getDataDirectory();
    // Makes a Basic category folder, so a category folder other than User holds a temporary file
    // too.
    data.getChildFile ("Presets/Basic/Bright.kqp").create();
    // Five minutes back marks a file as left by a killed save; one dated now counts as a save at
    // work.
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5);
    const auto plant = [] (const juce::File& file, juce::Time modified)
    {
        file.replaceWithText ("half");
        file.setLastModificationTime (modified);
        return file;
    };

    const juce::File stale[] { plant (data.getChildFile (".settings.pref.3fa9.tmp"), longAgo),
                               plant (data.getChildFile (".quarvo-00000000deadbeef.tmp"), longAgo),
                               plant (user().getChildFile (".quarvo-0123456789abcdef.tmp"), longAgo),
                               plant (data.getChildFile ("Presets/Basic/.Bright.kqp.77.tmp"), longAgo) };
    const auto fresh = plant (user().getChildFile (".quarvo-fedcba9876543210.tmp"), juce::Time::getCurrentTime());

    // A restart: dialog first, then processor, then both are built anew.
    dialog.reset();
    processor.reset();
    processor = std::make_unique<QuarvoAudioProcessor>();
    dialog = makeDialog();

    // The preset folders are cleared once the library's first read (in the background) found them.
    testsupport::runMessageLoopUntil ([&] { return std::none_of (std::begin (stale), std::end (stale), [] (const juce::File& f) { return f.exists(); }); });

    // Checked one by one after the wait, so a file that stayed is named in the failure.
    for (const auto& file : stale)
        EXPECT_FALSE (file.exists()) << file.getFullPathName();

    EXPECT_TRUE (fresh.existsAsFile());
}
} // namespace
