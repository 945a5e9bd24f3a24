#include "PRM/Preferences.h"

#include "support/CapturingLogger.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
struct RedirectCounter : juce::ValueTree::Listener
{
    void valueTreeRedirected (juce::ValueTree&) override { ++redirects; }
    std::atomic<int> redirects { 0 };
};

class PreferencesTest : public ::testing::Test
{
protected:
    std::unique_ptr<Preferences> create()
    {
        auto preferences = std::make_unique<Preferences> (file.getFullPathName(), nullptr);
        preferences->getTree().addListener (&counter);
        return preferences;
    }

    // Written as another program would, with a modification time of its own.
    void writeFromOutside (const juce::MemoryBlock& bytes)
    {
        file.deleteFile();
        {
            juce::FileOutputStream out (file);
            if (! bytes.isEmpty())
                out.write (bytes.getData(), bytes.getSize());
        }
        file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (++outsideWrites));
    }

    juce::MemoryBlock fileBytes() const
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    juce::File corruptCopy() const { return file.getSiblingFile ("settings.pref.corrupt"); }

    juce::Array<juce::File> corruptCopies() const
    {
        return file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "settings.pref.corrupt*");
    }

    testsupport::ScopedTempFolder home;
    juce::File file = home / "Vorlix Audio/Tarmel/settings.pref";
    RedirectCounter counter;
    int outsideWrites = 0;
};

juce::ValueTree preferencesWith (const juce::String& key, const juce::var& value)
{
    juce::ValueTree tree ("preferences");
    tree.setProperty (key, value, nullptr);
    return tree;
}

// Not a preferences tree, each in its own way.
std::vector<std::pair<const char*, juce::MemoryBlock>> badFiles()
{
    const auto good = testsupport::bytesOf (preferencesWith ("scale_fac_id", 2.0));
    juce::MemoryBlock hugeCount ("preferences\0\x04\xff\xff\xff\x7f", 17);

    return {
        { "garbage", juce::MemoryBlock ("garbage", 7) },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() - 2) },
        { "property count far beyond the bytes", hugeCount },
        { "a tree of another kind", testsupport::bytesOf (juce::ValueTree ("Quarvo")) },
        { "empty", juce::MemoryBlock() },
    };
}
} // namespace

TEST_F (PreferencesTest, FirstStartCreatesTheFolderAndAnEmptyTreeAndTheFirstPollDoesNotReload)
{
    auto preferences = create();

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (testsupport::treeInFile (file).isEquivalentTo (juce::ValueTree ("preferences")));

    preferences->useTimeSlice();
    EXPECT_EQ (counter.redirects, 0);
}

TEST_F (PreferencesTest, AValidFileIsLoadedAtStartAndOnceMoreAtTheFirstPollOnly)
{
    file.getParentDirectory().createDirectory();
    writeFromOutside (testsupport::bytesOf (preferencesWith ("scale_fac_id", 1.5)));

    auto preferences = create();
    EXPECT_EQ ((double) preferences->getProperty ("scale_fac_id", 1.0), 1.5);

    preferences->useTimeSlice();
    preferences->useTimeSlice();
    EXPECT_EQ (counter.redirects, 1);
}

TEST_F (PreferencesTest, AnOutsideEditReplacesTheTreeAndIsNotWrittenBack)
{
    auto preferences = create();
    preferences->useTimeSlice();

    const auto edited = testsupport::bytesOf (preferencesWith ("scale_fac_id", 0.75));
    writeFromOutside (edited);
    preferences->useTimeSlice();

    EXPECT_EQ (counter.redirects, 1);
    EXPECT_EQ ((double) preferences->getTree()["scale_fac_id"], 0.75);
    EXPECT_EQ (fileBytes(), edited);
}

TEST_F (PreferencesTest, AMissingPropertyIsStoredWithItsDefaultOnce)
{
    auto preferences = create();

    EXPECT_EQ ((double) preferences->getProperty ("scale_fac_id", 1.0), 1.0);
    EXPECT_EQ ((double) testsupport::treeInFile (file)["scale_fac_id"], 1.0);
    EXPECT_EQ ((double) preferences->getProperty ("scale_fac_id", 2.0), 1.0);
}

// A damaged file is kept aside for the user and the store goes on with good defaults; the log
// says so in one line with the file and its copy.
TEST_F (PreferencesTest, ABadFileAtStartIsSetAsideAndReplacedByDefaults)
{
    for (const auto& [what, bytes] : badFiles())
    {
        file.getParentDirectory().createDirectory();
        writeFromOutside (bytes);

        testsupport::CapturingLogger log;
        auto preferences = create();
        EXPECT_EQ (log.messages.joinIntoString ("\n"), "The preferences file \"" + file.getFullPathName()
                                                           + "\" is damaged and was kept as \"settings.pref.corrupt\": "
                                                             "the preferences in use are saved in its place.")
            << what;

        EXPECT_TRUE (preferences->getTree().isEquivalentTo (juce::ValueTree ("preferences"))) << what;
        EXPECT_TRUE (testsupport::treeInFile (file).isEquivalentTo (juce::ValueTree ("preferences"))) << what;
        juce::MemoryBlock aside;
        EXPECT_TRUE (corruptCopy().loadFileAsData (aside)) << what;
        EXPECT_EQ (aside, bytes) << what;

        preferences.reset();
        home.get().deleteRecursively();
    }
}

TEST_F (PreferencesTest, ABadFileWhileRunningKeepsTheSessionsSettingsAndIsSetAsideWhenItStaysBad)
{
    for (const auto& [what, bytes] : badFiles())
    {
        auto preferences = create();
        preferences->setProperty ("scale_fac_id", 1.25);
        preferences->useTimeSlice();

        writeFromOutside (bytes);
        preferences->useTimeSlice();
        EXPECT_EQ (fileBytes(), bytes) << what << ": it may still be being written";
        EXPECT_EQ ((double) preferences->getTree()["scale_fac_id"], 1.25) << what;

        preferences->useTimeSlice();
        juce::MemoryBlock aside;
        EXPECT_TRUE (corruptCopy().loadFileAsData (aside)) << what;
        EXPECT_EQ (aside, bytes) << what;
        EXPECT_EQ ((double) testsupport::treeInFile (file)["scale_fac_id"], 1.25) << what;
        EXPECT_EQ ((double) preferences->getTree()["scale_fac_id"], 1.25) << what;
        EXPECT_EQ (counter.redirects, 0) << what;

        preferences.reset();
        home.get().deleteRecursively();
    }
}

// Every refused file is kept for the user, none over an earlier one, and a few copies at most:
// the oldest makes way.
TEST_F (PreferencesTest, RefusedFilesAreKeptInNumberedCopiesThatNeverOverwriteTheNewerOnes)
{
    file.getParentDirectory().createDirectory();
    juce::StringArray kept;

    for (int start = 0; start < 8; ++start)
    {
        const juce::String content ("damaged " + juce::String (start));
        writeFromOutside (juce::MemoryBlock (content.toRawUTF8(), content.getNumBytesAsUTF8()));
        create();
        kept.add (content);
    }

    juce::StringArray found;
    for (const auto& copy : corruptCopies())
        found.add (copy.loadFileAsString());
    found.sort (false);

    EXPECT_EQ (found, juce::StringArray ("damaged 3", "damaged 4", "damaged 5", "damaged 6", "damaged 7"));
    EXPECT_TRUE (testsupport::treeInFile (file).isEquivalentTo (juce::ValueTree ("preferences")));
}

// A pipe or a device where the file should be would block the open for ever: at start-up the
// processor would never be built, later the poll would freeze the message thread behind the lock.
TEST_F (PreferencesTest, AFileThatIsNoRegularFileIsNeverOpenedAndIsSetAside)
{
    // The pipe gets a time of its own, as a file written from outside would: made within the file
    // system clock's tick of the last save, it would carry that save's time, which the poll has seen.
    const auto makePipe = [this]
    {
        return ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0
               && file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::minutes (1));
    };
    const auto makeDeviceLink = [this] { return ::symlink ("/dev/zero", file.getFullPathName().toRawUTF8()) == 0; };
    // Read only as a regular file: opened, a pipe left in place would block the test for ever.
    const auto isRegularFile = [this] { return std::filesystem::is_regular_file (file.getFullPathName().toStdString()); };

    for (const auto& [what, make] : { std::pair<const char*, std::function<bool()>> { "a pipe", makePipe },
                                      { "a link to a device", makeDeviceLink } })
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (make()) << what;

        std::unique_ptr<Preferences> preferences;
        testsupport::CapturingLogger log;
        testsupport::runOrAbortAfter (10, "preferences over a special file", [&] { preferences = create(); });
        EXPECT_TRUE (isRegularFile() && testsupport::treeInFile (file).isEquivalentTo (juce::ValueTree ("preferences"))) << what;
        EXPECT_EQ (corruptCopies().size(), 1) << what;
        EXPECT_TRUE (log.messages.joinIntoString ("\n").contains ("\" is not a regular file and was kept as")) << what;

        // And while running: the poll passes it by twice, then sets it aside.
        preferences->setProperty ("scale_fac_id", 1.5);
        ASSERT_TRUE (file.deleteFile());
        ASSERT_TRUE (make()) << what;
        testsupport::runOrAbortAfter (10, "polls over a special file", [&]
        {
            for (int poll = 0; poll < 3; ++poll)
                preferences->useTimeSlice();
        });
        ASSERT_TRUE (isRegularFile()) << what << " was not set aside";
        EXPECT_EQ ((double) testsupport::treeInFile (file)["scale_fac_id"], 1.5) << what;

        preferences.reset();
        home.get().deleteRecursively();
    }
}

// A file that cannot be read (mode 000 for the user) may still hold the user's favourites: it is
// not damaged. It stays as it is, the store runs with defaults and saves nothing over it, the log
// says so once, and the file is taken in once it can be read again. The store runs with this
// thread's file access as an unprivileged user's, since root reads any file, in a folder open to
// that user, so that a save over the file would go through.
TEST_F (PreferencesTest, AFileThatCannotBeReadIsLeftAsItIsAndNothingIsSavedOverIt)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quarvo-unreadable", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    const struct RemovedAtEnd
    {
        juce::File folder;
        ~RemovedAtEnd() { testsupport::removeFolderTree (folder); }
    } removedAtEnd { folder };
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);

    const auto unreadable = folder.getChildFile ("settings.pref");
    const auto content = testsupport::bytesOf (preferencesWith ("scale_fac_id", 2.0));
    ASSERT_TRUE (unreadable.replaceWithData (content.getData(), content.getSize()));
    ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0), 0);

    testsupport::CapturingLogger log;
    juce::StringArray failuresTold;
    std::unique_ptr<Preferences> preferences;

    {
        testsupport::ScopedUnprivilegedFileAccess asUser;

        if (! testsupport::openIsRefused (unreadable, O_RDONLY))
            GTEST_SKIP() << "this process reads a file of mode 000, even with an unprivileged user's file access "
                            "(root without the right to take it, or a process holding a capability over files): "
                            "an unreadable file cannot be made here";

        if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
            GTEST_SKIP() << "the temporary folder " << folder.getFullPathName() << " is out of an unprivileged user's reach";

        preferences = std::make_unique<Preferences> (unreadable.getFullPathName(), nullptr);
        EXPECT_TRUE (preferences->getTree().isEquivalentTo (juce::ValueTree ("preferences")));

        // A save held back is no failure to tell (the app would raise an alert at every start,
        // with nothing changed): neither when the reporter comes after it, nor as it happens.
        preferences->setProperty ("scale_fac_id", 1.5);
        preferences->setFailureReporter ([&failuresTold] (const juce::String& reason) { failuresTold.add (reason); });
        EXPECT_FALSE (preferences->saveToDisk());
        EXPECT_TRUE (preferences->getLastSaveResult().failed()) << "nothing reached the disk";
        for (int poll = 0; poll < 3; ++poll)
            preferences->useTimeSlice();
        EXPECT_EQ ((double) preferences->getTree()["scale_fac_id"], 1.5) << "the session goes on with what it set";
    }
    EXPECT_EQ (failuresTold, juce::StringArray()) << failuresTold.joinIntoString ("\n");

    struct stat info {};
    ASSERT_EQ (::stat (unreadable.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0u);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (log.messages.size(), 1) << log.messages.joinIntoString ("\n");
    EXPECT_TRUE (log.messages.joinIntoString ("\n").contains ("cannot be read"));

    ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0644), 0);
    juce::MemoryBlock kept;
    EXPECT_TRUE (unreadable.loadFileAsData (kept) && kept == content);
    preferences->useTimeSlice();
    EXPECT_EQ ((double) preferences->getTree()["scale_fac_id"], 2.0);
    preferences->setProperty ("scale_fac_id", 1.25);
    EXPECT_EQ ((double) testsupport::treeInFile (unreadable)["scale_fac_id"], 1.25);

    // Read again, the file holds nothing back: a save that fails is a failure to tell.
    {
        testsupport::ScopedFileSizeLimit fullDisk (8);
        preferences->setProperty ("scale_fac_id", 0.75);
    }
    EXPECT_EQ (failuresTold, juce::StringArray { "File too large" });
}

// What the store writes, its reader must take back at the next start: a tree that would not
// pass (here a name that is not UTF-8) is not written, and the good file stays.
TEST_F (PreferencesTest, ATreeItsOwnReaderWouldRefuseIsNeverWritten)
{
    auto preferences = create();
    preferences->setProperty ("scale_fac_id", 1.5);
    const auto before = fileBytes();

    // Latin-1 "Café": a name the framework holds as raw bytes.
    const juce::Identifier latin1 (juce::String (juce::CharPointer_UTF8 ("Caf\xe9")));
    preferences->getTree().appendChild (juce::ValueTree (latin1), nullptr);
    EXPECT_FALSE (preferences->saveToDisk());

    EXPECT_EQ (fileBytes(), before);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    preferences.reset();
    create();
    EXPECT_TRUE (corruptCopies().isEmpty());
}

// Two stores on one file (two copies of the app, or two instances in one host) each add and
// remove their own favourites without hearing of the other's: every save merges what the other
// wrote since this one last read the file, and the next poll brings the merged tree in.
TEST_F (PreferencesTest, TwoStoresOnOneFileKeepEachOthersChanges)
{
    auto first = create();
    auto second = create();
    const juce::Identifier list ("Favourites");

    const auto edit = [&list] (Preferences& store, const juce::String& name, bool add)
    {
        const juce::ScopedWriteLock writeLock (store.getLock());
        auto favourites = store.getTree().getOrCreateChildWithName (list, nullptr);
        if (add)
            favourites.appendChild (juce::ValueTree (juce::Identifier (name)), nullptr);
        else
            favourites.removeChild (favourites.getChildWithName (juce::Identifier (name)), nullptr);
    };

    for (int i = 0; i < 100; ++i)
    {
        edit (*first, "A" + juce::String (i), true);
        edit (*second, "B" + juce::String (i), true);
    }

    // What a user can remove is what the store shows, after a poll.
    first->useTimeSlice();
    second->useTimeSlice();
    edit (*first, "B7", false);
    edit (*second, "A9", false);
    first->setProperty ("scale_fac_id", 1.5);
    edit (*second, "B8", false);

    const auto onDisk = testsupport::treeInFile (file);
    const auto favourites = onDisk.getChildWithName (list);
    EXPECT_EQ (favourites.getNumChildren(), 197);
    for (const auto* gone : { "A9", "B7", "B8" })
        EXPECT_FALSE (favourites.getChildWithName (gone).isValid()) << gone;
    EXPECT_EQ ((double) onDisk["scale_fac_id"], 1.5);

    for (auto* store : { first.get(), second.get() })
    {
        store->useTimeSlice();
        EXPECT_TRUE (store->getTree().isEquivalentTo (onDisk));
    }

    // Saves at the very same time: one waits for the other between reading and replacing.
    const auto addMany = [&edit] (Preferences& store, const juce::String& prefix)
    {
        for (int i = 0; i < 50; ++i)
            edit (store, prefix + juce::String (i), true);
    };
    std::thread third ([&] { addMany (*first, "C"); });
    addMany (*second, "D");
    third.join();

    const auto afterRace = testsupport::treeInFile (file).getChildWithName (list);
    EXPECT_EQ (afterRace.getNumChildren(), 197 + 100);
}

// Quick changes in two stores, each faster than a poll: every sequence of three toggles (each of
// a favourite as its own store shows it) over two stores and two favourites, from a start where
// both show one of them. A store's own earlier change, merged into the file, must not later be
// taken for the other's: the file ends with the last change made to each favourite.
TEST_F (PreferencesTest, InterleavedQuickChangesOfTwoStoresEndAsTheLastChangeOfEachKey)
{
    const juce::Identifier list ("Favourites");
    const juce::Identifier names[] { "X", "Y" };
    constexpr int numSteps = 3;

    for (int sequence = 0; sequence < (1 << (2 * numSteps)); ++sequence)
    {
        file.getParentDirectory().createDirectory();
        juce::ValueTree start ("preferences");
        start.getOrCreateChildWithName (list, nullptr).appendChild (juce::ValueTree (names[1]), nullptr);
        writeFromOutside (testsupport::bytesOf (start));

        std::unique_ptr<Preferences> stores[] { create(), create() };
        bool expected[] { false, true };
        juce::String steps;

        for (int step = 0; step < numSteps; ++step)
        {
            const int code = (sequence >> (2 * step)) & 3;
            auto& store = *stores[code & 1];
            const auto& name = names[code >> 1];

            const juce::ScopedWriteLock writeLock (store.getLock());
            auto favourites = store.getTree().getOrCreateChildWithName (list, nullptr);
            const auto existing = favourites.getChildWithName (name);
            expected[code >> 1] = ! existing.isValid();

            if (existing.isValid())
                favourites.removeChild (existing, nullptr);
            else
                favourites.appendChild (juce::ValueTree (name), nullptr);

            steps << ((code & 1) != 0 ? "B" : "A") << (expected[code >> 1] ? " stars " : " unstars ") << name.toString() << "; ";
        }

        const auto onDisk = testsupport::treeInFile (file).getChildWithName (list);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (onDisk.getChildWithName (names[i]).isValid(), expected[i]) << steps << names[i].toString();

        for (auto& store : stores)
            store.reset();
        home.get().deleteRecursively();
    }
}

TEST_F (PreferencesTest, AFailedSaveReportsFailureAndKeepsTheOldFile)
{
    auto preferences = create();
    preferences->setProperty ("scale_fac_id", 1.5);
    const auto before = fileBytes();

    {
        testsupport::ScopedFileSizeLimit fullDisk (before.getSize());
        preferences->getTree().setProperty ("window", "a value far longer than the old file", nullptr);
        EXPECT_FALSE (preferences->saveToDisk());
    }

    EXPECT_EQ (fileBytes(), before);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

// The data folder deleted while running: the next change makes it again and is kept.
TEST_F (PreferencesTest, ASaveAfterTheDataFolderWasDeletedMakesItAgain)
{
    auto preferences = create();
    testsupport::removeFolderTree (home / "Vorlix Audio");

    preferences->setProperty ("scale_fac_id", 1.5);

    EXPECT_TRUE (preferences->getLastSaveResult().wasOk());
    EXPECT_EQ ((double) testsupport::treeInFile (file)["scale_fac_id"], 1.5);
}

// Failed saves are told with their reason, once per run of failures: a save that works ends the
// run. A failure from before anyone listened is told when someone does.
TEST_F (PreferencesTest, FailedSavesAreToldOnceUntilASaveWorks)
{
    auto preferences = create();
    juce::StringArray told;
    const auto listen = [&] { preferences->setFailureReporter ([&told] (const juce::String& reason) { told.add (reason); }); };
    listen();

    const auto failTwice = [&] (const juce::String& key)
    {
        testsupport::ScopedFileSizeLimit fullDisk (8);
        preferences->setProperty (key + "1", "a value far longer than the limit");
        preferences->setProperty (key + "2", "another value far longer than the limit");
    };

    failTwice ("a");
    EXPECT_EQ (told, juce::StringArray { "File too large" });
    failTwice ("b");
    EXPECT_EQ (told.size(), 1);

    preferences->setProperty ("c", 1);
    EXPECT_TRUE (preferences->getLastSaveResult().wasOk());
    failTwice ("d");
    EXPECT_EQ (told.size(), 2);

    preferences->setFailureReporter (nullptr);
    preferences->setProperty ("e", 1);
    failTwice ("f");
    listen();
    EXPECT_EQ (told.size(), 3);

    // The folder's place taken by a regular file: nothing can be written there, root included.
    preferences->setProperty ("g", 1);
    testsupport::removeFolderTree (file.getParentDirectory());
    ASSERT_TRUE (file.getParentDirectory().replaceWithText ("in the way"));
    preferences->setProperty ("g", 2);
    EXPECT_EQ (told, (juce::StringArray { "File too large", "File too large", "File too large", "Not a directory" }));
}

// The poll and the saves meet on one lock: the poll never reads a file half-written by a save,
// and never puts back content older than a save made while it was reading.
TEST_F (PreferencesTest, SavesAndPollsAtOnceNeverLoseAChangeOrSeeAHalfWrittenFile)
{
    auto preferences = create();
    std::atomic<bool> done { false };

    std::thread poller ([&]
    {
        while (! done)
            preferences->useTimeSlice();
    });

    juce::String last;

    for (int i = 0; i < 300; ++i)
    {
        last = juce::String::repeatedString ("x", (i * 37) % 3000) + juce::String (i);
        preferences->setProperty ("blob", last);
    }

    done = true;
    poller.join();
    preferences->useTimeSlice();

    EXPECT_FALSE (corruptCopy().exists());
    EXPECT_EQ (preferences->getTree()["blob"].toString(), last);
    EXPECT_EQ (testsupport::treeInFile (file)["blob"].toString(), last);
}
