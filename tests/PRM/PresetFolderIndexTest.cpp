#include "PRM/PresetFolderIndex.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using testsupport::ScopedTempFolder;

juce::StringArray indexedNames (const PresetFolderIndex& index, const juce::File& root)
{
    juce::StringArray names;
    index.forEachPresetFile ([&] (const juce::File& f) { names.add (f.getRelativePathFrom (root)); });
    names.sort (false);
    return names;
}

bool isPreset (const juce::String& name)
{
    return name.endsWithIgnoreCase (".kqp") && name.length() > 4;
}

// A category folder with `width` sub-folders per level, `depth` levels deep, a preset in each.
void makeTree (const juce::File& folder, int width, int depth)
{
    folder.createDirectory();
    folder.getChildFile ("P.kqp").replaceWithText ("x");

    if (depth > 0)
        for (int i = 0; i < width; ++i)
            makeTree (folder.getChildFile ("D" + juce::String (i)), width, depth - 1);
}
} // namespace

// Links are followed, but every read keeps within its limits, breadth first: a link into a huge
// tree, or to the root of the file system, costs a bounded read, and the presets near the root
// are found whatever the depths hold.
TEST (PresetFolderIndex, ReadsKeepWithinTheirLimitsAndFindThePresetsNearTheRootFirst)
{
    ScopedTempFolder home;
    const auto root = home / "Presets";
    root.getChildFile ("Basic").createDirectory();
    root.getChildFile ("Basic/A.kqp").replaceWithText ("x");
    root.getChildFile ("Zed").createDirectory();
    root.getChildFile ("Zed/Z.kqp").replaceWithText ("x");
    makeTree (home / "Huge", 6, 4); // 1,555 folders
    ASSERT_EQ (::symlink ((home / "Huge").getFullPathName().toRawUTF8(), root.getChildFile ("Huge").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/proc/self/root", root.getChildFile ("Everything").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("..", root.getChildFile ("Basic/Up").getFullPathName().toRawUTF8()), 0); // a cycle

    struct Case
    {
        const char* what;
        PresetScanLimits limits;
    };

    const Case cases[] {
        { "few entries", { 32, 10000, 400 } },
        { "few folders", { 32, 50, 100000 } },
        { "shallow", { 2, 10000, 100000 } },
        { "as shipped", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FolderWatch watch;
        PresetFolderIndex index (root, isPreset, &watch, c.limits);
        index.readAll();

        EXPECT_LE (index.numEntries(), c.limits.maxEntries);
        EXPECT_LE (index.numFolders(), c.limits.maxFolders);
        const auto names = indexedNames (index, root);
        EXPECT_TRUE (names.contains ("Basic/A.kqp") && names.contains ("Zed/Z.kqp") && names.contains ("Huge/P.kqp"))
            << names.joinIntoString (", ");
        EXPECT_FALSE (names.contains ("Basic/Up/Basic/A.kqp")); // the cycle is entered once

        // A folder read again after a change is read whole, even when the depths of a linked
        // tree used up the budget of the first read.
        root.getChildFile ("Basic/B.kqp").replaceWithText ("x");
        EXPECT_TRUE (index.reread (root.getChildFile ("Basic").getFullPathName()));
        EXPECT_TRUE (indexedNames (index, root).contains ("Basic/B.kqp"));
        EXPECT_FALSE (index.reread (root.getChildFile ("Basic").getFullPathName())); // nothing new
        root.getChildFile ("Basic/B.kqp").deleteFile();
    }
}

// A folder moved into one that changed earlier in the same round of changes is reached through
// its new parent before its old parent is read again: it is known by its new path from then on,
// not skipped as a second path to a folder already entered.
TEST (PresetFolderIndex, AFolderMovedIntoOneThatChangedFirstIsKept)
{
    ScopedTempFolder home;
    const auto root = home / "Presets";
    root.getChildFile ("Drums/Loops").createDirectory();
    root.getChildFile ("Drums/Loops/P.kqp").replaceWithText ("x");
    root.getChildFile ("Keys").createDirectory();

    FolderWatch watch;
    ASSERT_TRUE (watch.isAvailable());
    PresetFolderIndex index (root, isPreset, &watch);
    index.readAll();
    EXPECT_TRUE (watch.takeChanges().isEmpty());

    root.getChildFile ("Keys/Q.kqp").replaceWithText ("x");
    ASSERT_TRUE (root.getChildFile ("Drums/Loops").moveFileTo (root.getChildFile ("Keys/Loops")));

    const auto changes = watch.takeChanges();
    EXPECT_FALSE (changes.lostTrack);
    for (const auto& folder : changes.folders)
        index.reread (folder);
    EXPECT_EQ (indexedNames (index, root), juce::StringArray ({ "Keys/Loops/P.kqp", "Keys/Q.kqp" }));

    // Still watched under its new name.
    root.getChildFile ("Keys/Loops/R.kqp").replaceWithText ("x");
    for (const auto& folder : watch.takeChanges().folders)
        index.reread (folder);
    EXPECT_EQ (indexedNames (index, root), juce::StringArray ({ "Keys/Loops/P.kqp", "Keys/Loops/R.kqp", "Keys/Q.kqp" }));
}

// The system reports the folders whose entries change, and the index rereads just those: a
// folder removed with what it held, a link pointed elsewhere, the root itself gone.
TEST (PresetFolderIndex, NotifiedFoldersAreReadAgainAndWhatWentIsForgotten)
{
    ScopedTempFolder home;
    const auto root = home / "Presets";
    root.getChildFile ("Basic").createDirectory();
    root.getChildFile ("Basic/A.kqp").replaceWithText ("x");
    (home / "Elsewhere").createDirectory();
    (home / "Elsewhere/E.kqp").replaceWithText ("x");
    (home / "Other").createDirectory();
    (home / "Other/O.kqp").replaceWithText ("x");
    const auto linked = root.getChildFile ("Linked");
    ASSERT_EQ (::symlink ((home / "Elsewhere").getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8()), 0);

    FolderWatch watch;
    ASSERT_TRUE (watch.isAvailable());
    PresetFolderIndex index (root, isPreset, &watch);
    index.readAll();
    EXPECT_TRUE (index.unwatchedFolders().empty());
    EXPECT_TRUE (watch.takeChanges().isEmpty());

    const auto rereadChanged = [&]
    {
        const auto changes = watch.takeChanges();
        EXPECT_FALSE (changes.lostTrack);

        for (const auto& folder : changes.folders)
            index.reread (folder);

        return changes.folders.size();
    };

    (home / "Elsewhere/F.kqp").replaceWithText ("x"); // inside the linked folder, outside the tree
    EXPECT_EQ (rereadChanged(), 1u);
    EXPECT_EQ (indexedNames (index, root), juce::StringArray ({ "Basic/A.kqp", "Linked/E.kqp", "Linked/F.kqp" }));

    linked.deleteFile();
    ASSERT_EQ (::symlink ((home / "Other").getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8()), 0);
    rereadChanged();
    EXPECT_EQ (indexedNames (index, root), juce::StringArray ({ "Basic/A.kqp", "Linked/O.kqp" }));

    root.getChildFile ("Basic").deleteRecursively();
    rereadChanged();
    EXPECT_EQ (indexedNames (index, root), juce::StringArray ({ "Linked/O.kqp" }));

    root.deleteRecursively (false);
    rereadChanged();
    EXPECT_TRUE (indexedNames (index, root).isEmpty());
    EXPECT_FALSE (index.holdsRoot());
}
