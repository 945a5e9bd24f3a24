/*
 * Tests how the preset manager tracks the current preset. Loading a file applies its state and
 * records where the file really is, and refused bytes leave the processor untouched. Saving writes
 * a state that names itself, a restored state finds its preset again, a deleted file hands over to
 * another preset or to No Preset, and the arrows step round the library. The fixture's helpers
 * build states that name a preset and read back the processor's current-preset child and its
 * changed mark. Each test adds its preset files first and only then calls createManager.
 */
#include "PRM/PresetTestFixture.h"
#include "support/CapturingLogger.h"

#include <functional>
#include <iostream>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using testsupport::PresetFixture;

class CurrentPreset : public PresetFixture
{
protected:
    // Builds a state with the given gain whose current-preset child names any file and category,
    // true or not. This lets a test check what the manager does with what a state claims.
    juce::ValueTree stateNaming (float gain, const juce::String& file, const juce::String& category)
    {
        auto tree = stateWithGain (gain);
        auto child = tree.getOrCreateChildWithName (PresetManager::CurrPresetTreeId, nullptr);
        child.setProperty (PresetManager::CurrPresetFileId, file, nullptr);
        child.setProperty (PresetManager::CurrPresetCatId, category, nullptr);
        return tree;
    }

    // Returns an invalid tree when the state has no current-preset child, so its properties then
    // read as empty.
    juce::ValueTree currPresetChild() { return processor.state().getChildWithName (PresetManager::CurrPresetTreeId); }

    bool hasChanged() { return processor.state()[testsupport::StateTestProcessor::hasChanged]; }

    // ASSERT_TRUE inside a helper returning void ends only the helper, not the calling test, so a
    // failed load is reported and the test carries on.
    void load (const juce::String& relativePath) { ASSERT_TRUE (presets->loadPreset (preset (relativePath))); }

    // Lists plain files only, not folders, without following links. The names are sorted
    // case-sensitively so the result can be compared with a fixed list.
    juce::StringArray filesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
};
} // namespace

TEST_F (CurrentPreset, LoadingAppliesTheStateAndRecordsTheFilesOwnLocationWhateverItStored)
{
    // A file copied from another machine still names its old place.
    const auto bright = writeFile ("Basic/Bright.kqp", testsupport::bytesOf (stateNaming (42.0f, "/Users/someone/Presets/Drums/Bright.kqp", "Drums")));
    addPreset ("Drums/Bright.kqp");
    createManager();
    presets->addListener (&listener);
    // Drops anything heard while adding the listener, so only the events of the load below are
    // counted.
    listener.events.clear();

    load ("Basic/Bright.kqp");

    EXPECT_FLOAT_EQ (processor.parameter ("gain"), 42.0f);
    EXPECT_EQ (currPresetChild()[PresetManager::CurrPresetFileId].toString(), bright.getFullPathName());
    EXPECT_EQ (currPresetChild()[PresetManager::CurrPresetCatId].toString(), "Basic");
    // At least two events arrive, and the last one must name the loaded preset.
    EXPECT_GE (listener.events.size(), 2u);
    EXPECT_EQ (listener.events.back(), "Basic/Bright");
    EXPECT_EQ (current(), "Basic/Bright");
}

// Preset bytes are outside input: anything but a state of this processor loads nothing.
TEST_F (CurrentPreset, RefusedPresetLoadsNothingKeepsTheStateAndReportsFailure)
{
    addPreset ("Basic/Bright.kqp", 10.0f);
    createManager();
    load ("Basic/Bright.kqp");
    // Listening starts only after the good load, so any later event would come from a refused one.
    presets->addListener (&listener);
    listener.events.clear();

    const auto good = testsupport::bytesOf (stateWithGain (77.0f));
    // Cutting the last three bytes leaves a state that ends early.
    juce::MemoryBlock truncated (good.getData(), good.getSize() - 3);
    juce::MemoryBlock hugeCount (good);
    static_cast<char*> (hugeCount.getData())[good.getSize() - 1] = 0x04; // the last child count, now 4 bytes long
    // The appended bytes complete that count with a value far larger than what is left to read.
    hugeCount.append ("\xff\xff\xff\x7f", 4);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    const std::vector<Case> cases {
        { "garbage", juce::MemoryBlock ("not a preset at all", 19) },
        { "truncated state", truncated },
        { "child count far beyond the bytes", hugeCount },
        { "a tree of another kind", testsupport::bytesOf (juce::ValueTree ("preferences")) },
        // Well formed and of the right kind, but the processor refuses it: no current preset.
        { "a state the processor refuses", testsupport::bytesOf (stateWithGain (std::numeric_limits<float>::quiet_NaN())) },
    };

    // Every refused case is compared with this snapshot, so even a partial apply before a refusal
    // would show.
    const auto before = processor.snapshot();

    for (const auto& c : cases)
    {
        // Each case overwrites the same file, so one path serves every case.
        const auto file = writeFile ("Basic/Bad.kqp", c.bytes);
        EXPECT_FALSE (presets->loadPreset (preset ("Basic/Bad.kqp"))) << c.what;
        EXPECT_EQ (processor.snapshot(), before) << c.what;
    }

    // Far larger than any state: refused by its size before anything is read.
    const auto huge = root.getChildFile ("Basic/Huge.kqp");
    huge.replaceWithData (good.getData(), good.getSize());
    // truncate to a larger size grows the file sparsely: 8 << 30 is 8,589,934,592 bytes, 8 GiB,
    // with none of them written.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) 8 << 30), 0);
    EXPECT_FALSE (presets->loadPreset (preset ("Basic/Huge.kqp")));

    EXPECT_FALSE (presets->loadPreset (PresetManager::noPreset()));

    // After every refusal, the state, the current preset and the listener are exactly as they were
    // after the good load.
    EXPECT_EQ (processor.snapshot(), before);
    EXPECT_EQ (current(), "Basic/Bright");
    EXPECT_TRUE (listener.events.empty());
}

// Saving clears the changed mark both in the written file and in the processor. It also records
// the new file as its own location, with its folder User as the category.
TEST_F (CurrentPreset, SavingANewPresetWritesAnUnchangedStateThatNamesItselfAndListsItAtOnce)
{
    addPreset ("Basic/Bright.kqp");
    createManager();
    load ("Basic/Bright.kqp");
    presets->addListener (&listener);
    // Changing a parameter after the load sets the changed mark that saving must clear.
    processor.setPlainValue ("gain", 33.0f);
    ASSERT_TRUE (hasChanged());
    listener.events.clear();

    const auto mine = root.getChildFile ("User/Mine.kqp");
    ASSERT_TRUE (presets->savePreset (mine));

    const auto saved = testsupport::treeInFile (mine);
    EXPECT_FALSE ((bool) saved[testsupport::StateTestProcessor::hasChanged]);
    EXPECT_FALSE (hasChanged());
    EXPECT_EQ (saved.getChildWithName (PresetManager::CurrPresetTreeId)[PresetManager::CurrPresetFileId].toString(), mine.getFullPathName());
    EXPECT_EQ (saved.getChildWithName (PresetManager::CurrPresetTreeId)[PresetManager::CurrPresetCatId].toString(), "User");
    EXPECT_EQ (namesIn ("User"), juce::StringArray ("User/Mine"));
    EXPECT_EQ (current(), "User/Mine");

    ASSERT_FALSE (listener.events.empty());
    EXPECT_EQ (listener.events.back(), "User/Mine");
    // The library's list event is not sent during the save. Draining the message loop delivers it
    // after the event naming the new current preset.
    EXPECT_EQ (listener.count ("list"), 0);
    testsupport::drainMessageLoop();
    EXPECT_EQ (listener.events.back(), "list");

    // Saving over it replaces the file and keeps it current; the round trip brings the value back.
    processor.setPlainValue ("gain", 66.0f);
    ASSERT_TRUE (presets->savePreset (mine));
    processor.setPlainValue ("gain", 1.0f);
    load ("User/Mine.kqp");
    EXPECT_FLOAT_EQ (processor.parameter ("gain"), 66.0f);
    EXPECT_EQ (current(), "User/Mine");
    EXPECT_EQ (filesIn (root.getChildFile ("User")), juce::StringArray ("Mine.kqp"));
}

// A save that cannot reach the disk must say so and leave everything as it was: the old file,
// the preset the state stands for, and the mark that the state has unsaved changes.
TEST_F (CurrentPreset, FailedSaveReportsFailureAndKeepsTheOldFileTheCurrentPresetAndTheChangedMark)
{
    addPreset ("Basic/Bright.kqp");
    // Mine already holds gain 5. Its bytes are read before the failed save so they can be compared
    // byte for byte afterwards.
    const auto mine = addPreset ("User/Mine.kqp", 5.0f);
    createManager();
    load ("Basic/Bright.kqp");
    processor.setPlainValue ("gain", 50.0f);
    ASSERT_TRUE (hasChanged());

    juce::MemoryBlock oldBytes;
    mine.loadFileAsData (oldBytes);

    {
        // The save runs while written files are limited to 64 bytes, so it cannot complete; the
        // limit ends with the block.
        testsupport::ScopedFileSizeLimit fullDisk (64);
        EXPECT_FALSE (presets->savePreset (mine));
    }

    juce::MemoryBlock bytesAfter;
    mine.loadFileAsData (bytesAfter);
    EXPECT_EQ (bytesAfter, oldBytes);
    EXPECT_EQ (filesIn (mine.getParentDirectory()), juce::StringArray ("Mine.kqp")) << "no temporary file left behind";
    EXPECT_EQ (current(), "Basic/Bright");
    EXPECT_TRUE (hasChanged());

    // A folder that cannot take files, as root too: its path runs through a regular file.
    const auto bright = root.getChildFile ("Basic/Bright.kqp");
    // Bright is a file, so no folder can be made below it whatever the permissions. The save
    // fails, and Bright is left as it was.
    EXPECT_FALSE (presets->savePreset (bright.getChildFile ("Mine.kqp")));
    EXPECT_TRUE (bright.existsAsFile());
    EXPECT_EQ (current(), "Basic/Bright");
}

// There are three cases. In the first, the stored path exists. In the second, the stored
// Basic/Bright is gone but the name Bright exists in Drums, so it is found by name alone. In the
// third, an empty file name matches nothing, even though Basic holds Init.
TEST_F (CurrentPreset, RestoredStateFindsItsPresetByCategoryAndNameOrByNameAlone)
{
    const auto bright = addPreset ("Drums/Bright.kqp");
    addPreset ("Basic/Init.kqp");
    createManager();

    const auto restore = [this] (const juce::ValueTree& state)
    {
        const auto bytes = testsupport::bytesOf (state);
        // Restores through setStateInformation, the host's path, rather than through the preset
        // manager.
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    };

    restore (stateNaming (0.0f, root.getChildFile ("Basic/Init.kqp").getFullPathName(), "Basic"));
    EXPECT_EQ (current(), "Basic/Init");

    // Bright moved from Basic to Drums since the state was saved.
    restore (stateNaming (0.0f, root.getChildFile ("Basic/Bright.kqp").getFullPathName(), "Basic"));
    EXPECT_EQ (current(), "Drums/Bright");
    EXPECT_EQ (presets->getCurrentPreset().getFile(), bright);

    restore (stateNaming (0.0f, "", "Basic"));
    EXPECT_EQ (current(), "No Preset/No Preset");
}

// With Basic/Bright current, deleting its file moves to Drums/Bright, the same name in another
// category. Deleting that file too leaves No Preset. Each rescan's result reaches the current
// preset only once the message loop is drained.
TEST_F (CurrentPreset, DeletingTheCurrentPresetsFileMovesToTheSameNameElsewhereThenToNoPreset)
{
    const auto basicBright = addPreset ("Basic/Bright.kqp");
    const auto drumsBright = addPreset ("Drums/Bright.kqp");
    createManager();
    load ("Basic/Bright.kqp");

    basicBright.deleteFile();
    presets->rescanAndUpdate();
    testsupport::drainMessageLoop();
    EXPECT_EQ (current(), "Drums/Bright");

    drumsBright.deleteFile();
    presets->rescanAndUpdate();
    testsupport::drainMessageLoop();
    EXPECT_EQ (current(), "No Preset/No Preset");
}

// A, B and K form one ring across Basic and Drums, passing over the empty User. Each step starts
// from a fresh load, so results do not carry over between steps. With no current preset, both
// directions land on the first preset, Basic/A.
TEST_F (CurrentPreset, StepsRoundOneRingOfEveryCategoryPassingEmptyOnes)
{
    addPreset ("Basic/A.kqp", 1.0f);
    addPreset ("Basic/B.kqp", 2.0f);
    addPreset ("Drums/K.kqp", 3.0f);
    createManager();

    struct Step
    {
        const char* from; // empty: no current preset
        bool forward;
        const char* to;
        float gain;
    };

    const Step steps[] {
        { "Basic/A.kqp", true, "Basic/B", 2.0f },
        { "Basic/B.kqp", true, "Drums/K", 3.0f },
        { "Drums/K.kqp", true, "Basic/A", 1.0f }, // past the empty "User", round to the start
        { "Basic/A.kqp", false, "Drums/K", 3.0f },
        { "Drums/K.kqp", false, "Basic/B", 2.0f },
        { "", true, "Basic/A", 1.0f },
        { "", false, "Basic/A", 1.0f },
    };

    for (const auto& step : steps)
    {
        // An empty from clears the current preset with the Invalid category instead of loading a
        // file.
        if (juce::String (step.from).isEmpty())
            presets->setCurrentPreset ({}, PresetManager::Invalid.toString());
        else
            load (step.from);

        presets->incrementPreset (step.forward);
        EXPECT_EQ (current(), step.to) << step.from << (step.forward ? " forward" : " backward");
        // The gain confirms that the preset stepped to was loaded, not only named.
        EXPECT_FLOAT_EQ (processor.parameter ("gain"), step.gain);
    }
}

// One preset that does not load, between two that do, must not stop the arrows: they pass over
// it, land on the next one that loads and tell once which one failed; a click on it tells each
// time.
TEST_F (CurrentPreset, StepsPassOverAPresetThatDoesNotLoadAndTellOnceWhichOne)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> spoil;
        const char* reason;
    };

    // Each spoiler makes B fail a different way: a zero-length file, text that is no state, a
    // sparse file of 2 << 30 = 2,147,483,648 bytes, or mode 000. The reason in the message must
    // match the case.
    const std::vector<Case> cases {
        { "empty", [] (const juce::File& f) { ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), 0), 0); }, "its file is empty" },
        { "garbage", [] (const juce::File& f) { f.replaceWithText ("not a preset at all"); }, "does not hold a preset" },
        { "2 GB sparse", [] (const juce::File& f) { ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) 2 << 30), 0); },
          "far larger than any preset" },
        { "unreadable", [] (const juce::File& f) { ::chmod (f.getFullPathName().toRawUTF8(), 0); }, "cannot be read" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Each case starts from an empty library, so a spoiled file never carries into the next
        // case.
        root.deleteRecursively();
        addPreset ("Basic/A.kqp", 1.0f);
        c.spoil (addPreset ("Basic/B.kqp", 2.0f));
        addPreset ("Basic/C.kqp", 3.0f);

        // A process that can still open a mode-000 file would load B, so that case is skipped
        // rather than failed.
        if (juce::String (c.what) == "unreadable" && ! testsupport::openIsRefused (root.getChildFile ("Basic/B.kqp"), O_RDONLY))
        {
            std::cout << "[ SKIPPED  ] unreadable case: this process reads a file of mode 000 (root, or a process "
                         "holding a capability over files)\n";
            continue;
        }
        createManager();

        juce::StringArray told;
        // Collects every failure message, so the number of tellings can be counted.
        presets->setLoadFailureHandler ([&] (const juce::String& message) { told.add (message); });
        load ("Basic/A.kqp");

        presets->incrementPreset (true);
        EXPECT_EQ (current(), "Basic/C");
        EXPECT_FLOAT_EQ (processor.parameter ("gain"), 3.0f);
        ASSERT_EQ (told.size(), 1);
        // The message names B in quotes with its category in brackets, and it gives the reason for
        // this case.
        EXPECT_TRUE (told[0].contains ("\"B\" (Basic)") && told[0].contains (c.reason)) << told[0];

        presets->incrementPreset (false); // over B again, not told again
        EXPECT_EQ (current(), "Basic/A");
        EXPECT_EQ (told.size(), 1);

        EXPECT_FALSE (presets->loadPreset (preset ("Basic/B.kqp"))); // a click on it: told
        EXPECT_EQ (current(), "Basic/A");
        EXPECT_EQ (told.size(), 2);

        ::chmod (root.getChildFile ("Basic/B.kqp").getFullPathName().toRawUTF8(), 0644);
    }
}

// Clicking an arrow with nothing to step to does nothing, and says nothing: no assertion text.
TEST_F (CurrentPreset, StepsInAnEmptyLibraryDoNothingSilently)
{
    createManager();
    presets->addListener (&listener);
    listener.events.clear();
    juce::StringArray told;
    presets->setLoadFailureHandler ([&] (const juce::String& message) { told.add (message); });
    const auto before = processor.snapshot();
    // Held for the rest of the test, so the messages logged by both steps below are captured and
    // checked for assertion text.
    const testsupport::CapturingLogger log;

    presets->incrementPreset (true);
    presets->incrementPreset (false);

    EXPECT_FALSE (log.sawAssertion()) << log.messages.joinIntoString ("\n");
    EXPECT_EQ (processor.snapshot(), before);
    EXPECT_EQ (current(), "No Preset/No Preset");
    EXPECT_TRUE (listener.events.empty());
    EXPECT_TRUE (told.isEmpty());
}
