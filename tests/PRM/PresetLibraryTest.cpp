#include "PRM/PresetTestFixture.h"

#include <atomic>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
using testsupport::PresetFixture;
using PresetLibrary = PresetFixture;

juce::StringArray strings (std::initializer_list<const char*> items)
{
    juce::StringArray result;
    for (auto* item : items)
        result.add (item);
    return result;
}

void link (const juce::String& target, const juce::File& linkFile)
{
    ASSERT_EQ (::symlink (target.toRawUTF8(), linkFile.getFullPathName().toRawUTF8()), 0);
}

void link (const juce::File& target, const juce::File& linkFile)
{
    link (target.getFullPathName(), linkFile);
}

// Made with the raw bytes of the name: a name that is not UTF-8 cannot pass through a
// juce::String unharmed.
void writeRawFile (const std::string& path, const juce::MemoryBlock& bytes)
{
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (fd, 0) << path;
    EXPECT_EQ (::write (fd, bytes.getData(), bytes.getSize()), (ssize_t) bytes.getSize());
    ::close (fd);
}

void makeSocket (const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT (path.size(), sizeof (address.sun_path));
    std::copy (path.begin(), path.end(), address.sun_path);
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ::close (fd);
}
} // namespace

TEST_F (PresetLibrary, EmptyRootHoldsOnlyAnEmptyUserCategory)
{
    createManager();

    EXPECT_TRUE (root.getChildFile ("User").isDirectory());
    EXPECT_EQ (presets->getCategories(), strings ({ "All", "User" }));
    EXPECT_EQ (presets->getNumCategories(), 2);
    EXPECT_TRUE (presets->getPresetsInCategory (PresetManager::AllCat).isEmpty());
}

TEST_F (PresetLibrary, CategoriesComeFromTopLevelFoldersAndOnlyPresetFilesCount)
{
    addPreset ("Basic/BA Default.kqp");
    addPreset ("Basic/Bright.kqp");
    addPreset ("Basic/LOUD.KQP");
    addPreset ("Basic/Warm.Tape.kqp");
    addPreset ("Basic/.Hidden.kqp");
    addPreset ("Drums/Room/Kick.kqp");
    addPreset ("Loose.kqp");
    addPreset ("ambient/Pad.kqp");
    addPreset ("Basic/.kqp");             // no name
    addPreset ("Basic/notes.txt");
    addPreset ("Basic/.Bright.kqp.1a2b.tmp"); // a save under way
    root.getChildFile ("Basic/Old.kqp").createDirectory();

    createManager();

    // Code point order: upper case before lower case, "Loose.kqp" as a category of its own.
    EXPECT_EQ (presets->getCategories(), strings ({ "All", "Basic", "Drums", "Loose.kqp", "User", "ambient" }));
    EXPECT_EQ (namesIn ("Basic"), strings ({ "Basic/.Hidden", "Basic/BA Default", "Basic/Bright", "Basic/LOUD", "Basic/Warm.Tape" }));
    EXPECT_EQ (namesIn ("Drums"), strings ({ "Drums/Kick" }));
    EXPECT_EQ (namesIn ("Loose.kqp"), strings ({ "Loose.kqp/Loose" }));
    EXPECT_EQ (presets->getCatFromLocation (root.getChildFile ("Drums/Room/Deep/X.kqp")).toString(), "Drums");
    EXPECT_EQ (presets->getCatFromLocation (home / "elsewhere/X.kqp").toString(), "User");
}

TEST_F (PresetLibrary, AllListsEveryPresetByNameWithTheEarlierCategoryFirstEvenBesideARealAllFolder)
{
    addPreset ("Basic/Init.kqp");
    addPreset ("Drums/Init.kqp");
    addPreset ("Drums/Alpha.kqp");
    addPreset ("All/Zed.kqp");

    createManager();

    EXPECT_EQ (namesIn ("All"), strings ({ "Drums/Alpha", "Basic/Init", "Drums/Init", "All/Zed" }));
    EXPECT_EQ (presets->getCategories(), strings ({ "All", "Basic", "Drums", "User" }));
    EXPECT_EQ (presets->getNumCategories(), presets->getCategories().size());
}

TEST_F (PresetLibrary, FollowsLinksButNeverRunsRoundACycle)
{
    addPreset ("Basic/Bright.kqp");
    addPreset ("Basic/Sub/Deep.kqp");
    addPreset ("../outside/Pack.kqp");
    link (home / "outside", root.getChildFile ("Vendor"));
    link (root, root.getChildFile ("Basic/up"));
    link ("../..", root.getChildFile ("Basic/Sub/relative"));
    link (root.getChildFile ("Basic"), root.getChildFile ("Basic/self"));
    link (root.getChildFile ("Drums"), root.getChildFile ("Basic/dangling"));

    testsupport::runOrAbortAfter (20, "a scan over linked folders", [this] { createManager(); });

    EXPECT_EQ (presets->getCategories(), strings ({ "All", "Basic", "User", "Vendor" }));
    EXPECT_EQ (namesIn ("Vendor"), strings ({ "Vendor/Pack" }));
    EXPECT_EQ (namesIn ("Basic"), strings ({ "Basic/Bright", "Basic/Deep" }));
}

// Names unzipped from a pack made on another system (Latin-1 here) are no presets we can list,
// load or name: the framework cannot even hold them. They are skipped, as are files that are no
// regular files, and the rest is listed, at start and at every rescan.
TEST_F (PresetLibrary, NamesThatAreNotUtf8AndSpecialFilesAreSkippedAndTheRestIsListed)
{
    addPreset ("Basic/Bright.kqp");
    addPreset ("Drums/Kick.kqp");
    const auto rootPath = root.getFullPathName().toStdString();
    const auto content = testsupport::bytesOf (stateWithGain (0.0f));
    writeRawFile (rootPath + "/Basic/Voil\xe0 Warm Pad.kqp", content);
    ASSERT_EQ (::mkdir ((rootPath + "/Ambi\xebnt").c_str(), 0755), 0);
    writeRawFile (rootPath + "/Ambi\xebnt/Pad.kqp", content);
    ASSERT_EQ (::mkdir ((rootPath + "/Basic/Caf\xe9").c_str(), 0755), 0);
    writeRawFile (rootPath + "/Basic/Caf\xe9/Deep.kqp", content);
    writeRawFile (rootPath + "/Drums/Over\xc0\xaflong.kqp", content); // an overlong '/'
    ASSERT_EQ (::mkfifo ((rootPath + "/Basic/Pipe.kqp").c_str(), 0644), 0);
    makeSocket (rootPath + "/Basic/Socket.kqp");
    link ("/dev/null", root.getChildFile ("Basic/Device.kqp"));

    testsupport::runOrAbortAfter (20, "a scan over names that are not UTF-8", [this]
    {
        createManager();
        presets->rescanAndUpdate();
    });

    EXPECT_EQ (presets->getCategories(), strings ({ "All", "Basic", "Drums", "User" }));
    EXPECT_EQ (namesIn ("All"), strings ({ "Basic/Bright", "Drums/Kick" }));
    EXPECT_TRUE (juce::File (rootPath + "/Basic").getChildFile ("Pipe.kqp").exists()) << "skipped, never touched";
}

// Folders that each hold two links to the next make 2^n paths to the last one; each folder is
// entered once per scan, so the scan takes time in step with the folders, not the paths.
TEST_F (PresetLibrary, BranchingLinksAreScannedOnce)
{
    constexpr int levels = 24;

    for (int level = 0; level < levels; ++level)
    {
        const auto folder = root.getChildFile ("Maze/L" + juce::String (level));
        folder.createDirectory();
        link (root.getChildFile ("Maze/L" + juce::String (level + 1)), folder.getChildFile ("a"));
        link (root.getChildFile ("Maze/L" + juce::String (level + 1)), folder.getChildFile ("b"));
    }
    addPreset ("Maze/L" + juce::String (levels) + "/Bottom.kqp");

    testsupport::runOrAbortAfter (20, "a scan over branching links", [this]
    {
        createManager();
        presets->rescanAndUpdate();
    });

    EXPECT_EQ (namesIn ("All"), strings ({ "Maze/Bottom" }));
}

TEST_F (PresetLibrary, RescanDropsVanishedPresetsAndEmptyCategoriesButKeepsUserAndTellsOnce)
{
    const auto kick = addPreset ("Drums/Kick.kqp");
    const auto mine = addPreset ("User/Mine.kqp");
    addPreset ("Basic/Bright.kqp");
    createManager();
    presets->addListener (&listener);
    listener.events.clear();

    presets->rescanAndUpdate();
    testsupport::drainMessageLoop();
    EXPECT_TRUE (listener.events.empty()) << "nothing changed on disk: nothing is posted";

    kick.deleteFile();
    mine.deleteFile();
    presets->rescanAndUpdate();
    EXPECT_EQ (presets->getCategories(), strings ({ "All", "Basic", "User" }));
    EXPECT_TRUE (namesIn ("User").isEmpty());

    testsupport::drainMessageLoop();
    EXPECT_EQ (listener.count ("list"), 1);
}

TEST_F (PresetLibrary, WatcherSeesPresetsAddedAndRemovedOnDisk)
{
    addPreset ("Basic/Bright.kqp");
    startWatcher();
    createManager();
    presets->addListener (&listener);
    // The watcher's first read, of the tree as it was.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return listener.count ("list") == 1; }, 30000));
    listener.events.clear();

    const auto added = addPreset ("Drums/Kick.kqp");
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return listener.count ("list") == 1; }));
    EXPECT_EQ (namesIn ("Drums"), strings ({ "Drums/Kick" }));

    added.deleteFile();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return listener.count ("list") == 2; }));
    EXPECT_FALSE (presets->getCategories().contains ("Drums"));
}

// Two rescans that both remove presets once waited for each other forever: each held the read
// side of the library lock and wanted the write side.
TEST_F (PresetLibrary, ConcurrentRescansThatRemovePresetsFinish)
{
    createManager();
    const auto content = testsupport::bytesOf (stateWithGain (0.0f));

    testsupport::runOrAbortAfter (60, "two concurrent rescans", [&]
    {
        std::atomic<bool> stop { false };

        std::thread churn ([&]
        {
            for (int round = 0; round < 200; ++round)
            {
                for (int i = 0; i < 20; ++i)
                    writeFile ("Churn" + juce::String (i % 4) + "/P" + juce::String (i) + ".kqp", content);

                for (int i = 0; i < 20; ++i)
                    root.getChildFile ("Churn" + juce::String (i % 4) + "/P" + juce::String (i) + ".kqp").deleteFile();
            }

            stop = true;
        });

        const auto rescanUntilStopped = [&] { while (! stop) presets->rescanAndUpdate(); };
        std::thread first (rescanUntilStopped);
        std::thread second (rescanUntilStopped);

        churn.join();
        first.join();
        second.join();
    });

    presets->rescanAndUpdate();
    EXPECT_EQ (presets->getCategories(), strings ({ "All", "User" }));
}

TEST_F (PresetLibrary, PostedCallsDoNothingOnceTheLibraryIsGone)
{
    createManager();
    presets->addListener (&listener);
    listener.events.clear();

    const auto kick = addPreset ("Drums/Kick.kqp");
    presets->rescanAndUpdate();
    kick.deleteFile();
    presets->rescanAndUpdate(); // posts a list change and a re-resolution of the current preset

    processor.setPresetManager (nullptr);
    presets.reset();
    testsupport::drainMessageLoop();

    EXPECT_TRUE (listener.events.empty());
}

// With a watcher the tree is read on its thread, not in the constructor: a large library (or a
// link into a huge tree) never holds up the thread that builds the library. A preset loaded
// before that read is noted alone, and a restored one that now lives elsewhere is found again
// once the tree has been read.
TEST_F (PresetLibrary, WithAWatcherTheTreeIsReadOnItsThreadAndThePresetIsFoundAgainAfter)
{
    addPreset ("Basic/A.kqp", 1.0f);
    addPreset ("Drums/Moved.kqp", 2.0f);
    watcher = std::make_unique<FileWatcherThread>();
    createManager();

    EXPECT_EQ (presets->getCategories(), strings ({ "All", "User" }));

    // A state naming a preset that has since moved to Drums, restored before the tree is read.
    auto state = stateWithGain (0.0f);
    auto child = state.getOrCreateChildWithName (PresetManager::CurrPresetTreeId, nullptr);
    child.setProperty (PresetManager::CurrPresetFileId, root.getChildFile ("Basic/Moved.kqp").getFullPathName(), nullptr);
    child.setProperty (PresetManager::CurrPresetCatId, "Basic", nullptr);
    const auto bytes = testsupport::bytesOf (state);
    ASSERT_TRUE (processor.applyState (bytes.getData(), (int) bytes.getSize()));
    EXPECT_EQ (current(), "No Preset/No Preset");

    ASSERT_TRUE (presets->loadPreset (preset ("Basic/A.kqp")));
    EXPECT_EQ (current(), "Basic/A");
    ASSERT_TRUE (processor.applyState (bytes.getData(), (int) bytes.getSize()));

    watcher->startThread();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return current() == "Drums/Moved"; }, 30000)) << current();
    EXPECT_EQ (presets->getCategories(), strings ({ "All", "Basic", "Drums", "User" }));
}

// A category that is a link to a preset folder elsewhere works as one in the tree: listed, and
// watched for changes; the root itself may go and come back.
TEST_F (PresetLibrary, WatcherFollowsALinkOutOfTheTreeAndTheRootComingBack)
{
    const auto elsewhere = home / "Elsewhere";
    elsewhere.createDirectory();
    elsewhere.getChildFile ("E.kqp").replaceWithText ("x");
    root.getChildFile ("User").createDirectory();
    link (elsewhere, root.getChildFile ("Linked"));
    startWatcher();
    createManager();
    presets->addListener (&listener);

    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return namesIn ("Linked") == strings ({ "Linked/E" }); }, 30000));

    elsewhere.getChildFile ("F.kqp").replaceWithText ("x");
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return namesIn ("Linked").size() == 2; }, 30000)) << namesIn ("Linked").joinIntoString (",");

    root.deleteRecursively (false);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return namesIn ("All").isEmpty(); }, 30000));

    addPreset ("Basic/Back.kqp");
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return namesIn ("All") == strings ({ "Basic/Back" }); }, 30000))
        << namesIn ("All").joinIntoString (",");
}

// A large library is read whole, and a change in one of its folders is seen as in a small one.
TEST_F (PresetLibrary, WatcherReadsTwentyThousandPresetsAndSeesAChangeAmongThem)
{
    const int count = 20000;

    for (int i = 0; i < count; ++i)
        writeFile ("Cat" + juce::String (i / 100) + "/P" + juce::String (i) + ".kqp", juce::MemoryBlock ("x", 1));

    startWatcher();
    createManager();
    presets->addListener (&listener);

    // Generous: beside three full test runs and sixteen busy loops, the first read took over a minute.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this, count] { return presets->getPresetsInCategory (PresetManager::AllCat).size() == count; },
                                                   300000));
    EXPECT_EQ (presets->getNumCategories(), count / 100 + 2);

    writeFile ("Cat7/New.kqp", juce::MemoryBlock ("x", 1));
    root.getChildFile ("Cat150/P15000.kqp").deleteFile();
    // As generous: beside a full test run on six cores and sixteen busy loops there, the change
    // took over half a minute to show.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this]
                                                   {
                                                       return namesIn ("Cat7").contains ("Cat7/New") && ! namesIn ("Cat150").contains ("Cat150/P15000");
                                                   },
                                                   300000));
    EXPECT_EQ (presets->getPresetsInCategory (PresetManager::AllCat).size(), count);
}
