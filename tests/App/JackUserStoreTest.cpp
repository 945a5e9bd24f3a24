#include "App/Jack/JackUserStore.h"

#include "support/FileTestHelpers.h"
#include "support/JackLoopback.h"
#include "support/PrivateSharedMemory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// JACK's store as a start under a file-size limit may leave it: only a store that was not there
// when the app started, and that is not whole now, is removed, and only the files JACK makes in
// it; a store that was there, or one made without a limit, is left as it is. A store that an
// earlier program left cut short goes at the next start, unless anything may still use it.
namespace
{
using testsupport::ScopedFileSizeLimit;

void makeStore (const juce::File& folder, int regionBytes)
{
    ASSERT_TRUE (folder.createDirectory());
    juce::MemoryBlock bytes ((size_t) regionBytes, true);
    for (const char* name : { "__db.001", "__db.002", "__db.003" })
        ASSERT_TRUE (testsupport::writeBytes (folder.getChildFile (name), bytes));
    ASSERT_TRUE (folder.getChildFile ("metadata.db").replaceWithText ("pages"));
}

// What a start killed in JACK's library under `ulimit -f 0` leaves: one empty region.
void makeCutShortStore (const juce::File& folder)
{
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("__db.001").create());
}

// The file-size limit of a start under a limit: large enough for the test's own files.
constexpr rlim_t limitOfAStart = (rlim_t) 1 << 30;

// The store as a start under the limit given finds it.
std::unique_ptr<JackUserStore> storeOfAStart (const juce::File& folder, rlim_t fileSizeLimit)
{
    const ScopedFileSizeLimit limit (fileSizeLimit);
    return std::make_unique<JackUserStore> (folder);
}

// As the store is some time after the program that made it has ended.
void ageStore (const juce::File& folder)
{
    const auto aMinuteAgo = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        ASSERT_TRUE (file.setLastModificationTime (aMinuteAgo)) << file.getFullPathName();
    ASSERT_TRUE (folder.setLastModificationTime (aMinuteAgo));
}

// Every file below the folder, by its name there, with its content.
std::map<juce::String, juce::String> filesIn (const juce::File& folder)
{
    std::map<juce::String, juce::String> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        files[file.getFileName()] = file.loadFileAsString();
    return files;
}

// A folder of the user's holding files that JACK's store has by name.
void makeUsersFolderWithStoreNames (const juce::File& folder)
{
    ASSERT_TRUE (folder.createDirectory());
    for (const char* name : { "__db.002", "metadata.db", "DB_CONFIG" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText (juce::String ("the user's ") + name));
}

bool owns (const juce::File& file, uid_t user)
{
    return ::lchown (file.getFullPathName().toRawUTF8(), user, user) == 0;
}
} // namespace

TEST (JackUserStore, RemovesOnlyAStoreThisStartMadeAndCouldNotComplete)
{
    struct Case
    {
        const char* what;
        bool limitSet;
        bool thereAtStart;
        std::function<void (const juce::File&)> makeDuringStart;
        bool removed;
    };
    const Case cases[] {
        { "an empty region made under a limit", true, false, makeCutShortStore, true },
        { "a folder only, under a limit", true, false, [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); }, true },
        { "a whole store made under a limit", true, false, [] (const juce::File& f) { makeStore (f, 4096); }, false },
        { "no store made under a limit", true, false, [] (const juce::File&) {}, false },
        { "an empty region made without a limit", false, false, makeCutShortStore, false },
        { "a store cut short before the start", true, true, [] (const juce::File&) {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::ScopedTempFolder temp;
        const auto folder = temp / "jack_db-1000";
        if (c.thereAtStart)
            makeStore (folder, 0);

        const auto store = storeOfAStart (folder, c.limitSet ? limitOfAStart : RLIM_INFINITY);
        c.makeDuringStart (folder);
        const bool wasThere = folder.exists();

        juce::String why;
        EXPECT_EQ (store->removeWhatThisStartLeftIncomplete (why), c.removed);
        EXPECT_EQ (folder.exists(), wasThere && ! c.removed);
        EXPECT_EQ (why.contains (folder.getFullPathName()), c.removed) << why;
    }
}

// The store lives where everyone may write. Whatever takes its place while a start waits in JACK's
// library (a link to a folder of the user's, a folder of another user's) is left as it is, and so
// are entries in the store that are links or folders; the line says so.
TEST (JackUserStore, RemovesNothingThroughALinkOrOfAnotherUser)
{
    constexpr uid_t nobody = testsupport::ScopedUnprivilegedFileAccess::nobody;
    struct Case
    {
        const char* what;
        bool needsRoot; // to give files to another user
        std::function<void (const juce::File& store, const juce::File& usersFolder)> makeDuringStart;
        const char* said;
        juce::StringArray leftInStore;
    };
    const Case cases[] {
        { "a link to a folder of the user's in the store's place", false,
          [] (const juce::File& store, const juce::File& users)
          {
              makeUsersFolderWithStoreNames (users);
              ASSERT_TRUE (users.createSymbolicLink (store, false));
          },
          "its place holds a link now, left as it is", { "DB_CONFIG", "__db.002", "metadata.db" } },
        { "a folder of another user's in the store's place", true,
          [] (const juce::File& store, const juce::File&)
          {
              makeUsersFolderWithStoreNames (store);
              for (const auto& file : store.findChildFiles (juce::File::findFiles, false))
                  ASSERT_TRUE (owns (file, nobody));
              ASSERT_TRUE (owns (store, nobody));
          },
          "its place holds a folder of another user's now, left as it is", { "DB_CONFIG", "__db.002", "metadata.db" } },
        { "links of JACK's names in the store, to files of the user's", false,
          [] (const juce::File& store, const juce::File& users)
          {
              makeUsersFolderWithStoreNames (users);
              makeCutShortStore (store);
              for (const char* name : { "__db.002", "metadata.db" })
                  ASSERT_TRUE (users.getChildFile (name).createSymbolicLink (store.getChildFile (name), false));
          },
          "left in it, as not JACK's own files: ", { "__db.002", "metadata.db" } },
        { "a folder of JACK's name in the store", false,
          [] (const juce::File& store, const juce::File&)
          {
              makeCutShortStore (store);
              ASSERT_TRUE (store.getChildFile ("__db.002").createDirectory());
              ASSERT_TRUE (store.getChildFile ("__db.002").getChildFile ("kept").replaceWithText ("mine"));
          },
          "left in it, as not JACK's own files: __db.002", { "__db.002" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // only root can give a file to another user (the test command runs as root)

        testsupport::ScopedTempFolder temp;
        const auto folder = temp / "jack_db-1000";
        const auto usersFolder = temp / "users";
        const auto store = storeOfAStart (folder, limitOfAStart);
        c.makeDuringStart (folder, usersFolder);
        const auto usersBefore = filesIn (usersFolder);

        juce::String said;
        EXPECT_TRUE (store->removeWhatThisStartLeftIncomplete (said));
        EXPECT_TRUE (said.contains (folder.getFullPathName()) && said.contains (c.said)) << said;
        EXPECT_EQ (filesIn (usersFolder), usersBefore);
        juce::StringArray left;
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            left.add (entry.getFileName());
        left.sort (false);
        EXPECT_EQ (left.joinIntoString (", "), c.leftInStore.joinIntoString (", "));
    }
}

// A file of another's in the folder keeps it, and is kept; JACK's own files go.
TEST (JackUserStore, KeepsWhatIsNotJacksOwn)
{
    testsupport::ScopedTempFolder temp;
    const auto folder = temp / "jack_db-1000";
    const auto store = storeOfAStart (folder, limitOfAStart);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("__db.001").create());
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("mine"));

    juce::String said;
    EXPECT_TRUE (store->removeWhatThisStartLeftIncomplete (said));
    EXPECT_FALSE (folder.getChildFile ("__db.001").exists());
    EXPECT_EQ (folder.getChildFile ("notes.txt").loadFileAsString(), "mine");
    EXPECT_TRUE (said.contains ("left in it, as not JACK's own files: notes.txt")) << said;
}

// A start removes a store that an earlier program left cut short and that nothing can be using:
// an empty region, no JACK server of this user beside it, no process with any of its files open
// or mapped, nothing changed in it for a while. Anything else is left, and said where it is not a
// folder of this user's.
TEST (JackUserStore, RemovesAStoreLeftCutShortOnlyWhereNothingUsesIt)
{
    const auto uid = juce::String ((int) ::geteuid());
    // Held open or mapped by this test's own process, as by any process of this user's.
    struct Hold
    {
        int descriptor = -1;
        void* mapped = MAP_FAILED;
        void release()
        {
            if (mapped != MAP_FAILED)
                ::munmap (mapped, 4096);
            if (descriptor >= 0)
                ::close (descriptor);
            descriptor = -1;
            mapped = MAP_FAILED;
        }
        ~Hold() { release(); }
    } hold;

    const auto besideIt = [] (const juce::String& name)
    {
        return [name] (const juce::File& store)
        {
            makeCutShortStore (store);
            ageStore (store);
            ASSERT_TRUE (store.getSiblingFile (name).replaceWithText ("server"));
        };
    };

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        bool removed;
        const char* said;
    };
    const Case cases[] {
        { "an empty region, long unchanged and unused",
          [] (const juce::File& f) { makeCutShortStore (f); ageStore (f); }, true, "was left cut short" },
        { "beside another user's JACK server", besideIt ("jack-65534-0"), true, "was left cut short" },
        { "another file in it",
          [] (const juce::File& f)
          {
              makeCutShortStore (f);
              ASSERT_TRUE (f.getChildFile ("notes.txt").replaceWithText ("mine"));
              ageStore (f);
          },
          true, "left in it, as not JACK's own files: notes.txt" },
        { "a whole store", [] (const juce::File& f) { makeStore (f, 4096); ageStore (f); }, false, nullptr },
        { "a folder only", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); ageStore (f); }, false, nullptr },
        { "an empty region made just now", makeCutShortStore, false, nullptr },
        { "beside a JACK server's shared memory", besideIt ("jack-" + uid + "-0"), false, nullptr },
        { "beside a JACK server's socket", besideIt ("jack_default_" + uid + "_0"), false, nullptr },
        { "beside a JACK client's semaphore", besideIt ("jack_sem." + uid + "_default_system"), false, nullptr },
        { "held open by a process",
          [&hold] (const juce::File& f)
          {
              makeStore (f, 4096);
              ASSERT_TRUE (testsupport::writeBytes (f.getChildFile ("__db.003"), {}));
              hold.descriptor = ::open (f.getChildFile ("__db.002").getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
              ASSERT_GE (hold.descriptor, 0);
              ageStore (f);
          },
          false, nullptr },
        { "mapped by a process",
          [&hold] (const juce::File& f)
          {
              makeStore (f, 4096);
              ASSERT_TRUE (testsupport::writeBytes (f.getChildFile ("__db.003"), {}));
              const int descriptor = ::open (f.getChildFile ("__db.001").getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
              ASSERT_GE (descriptor, 0);
              hold.mapped = ::mmap (nullptr, 4096, PROT_READ, MAP_SHARED, descriptor, 0);
              ::close (descriptor);
              ASSERT_NE (hold.mapped, MAP_FAILED);
              ageStore (f);
          },
          false, nullptr },
        { "a link to a folder of the user's in its place",
          [] (const juce::File& f)
          {
              const auto users = f.getSiblingFile ("users");
              makeUsersFolderWithStoreNames (users);
              ASSERT_TRUE (users.getChildFile ("__db.001").create());
              ageStore (users);
              ASSERT_TRUE (users.createSymbolicLink (f, false));
          },
          false, "is a link, not a folder of this user's: it is left as it is." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::ScopedTempFolder temp;
        const auto folder = temp / "jack_db-1000";
        c.make (folder);
        const auto users = filesIn (temp / "users");
        const bool hadRegion = folder.getChildFile ("__db.001").exists();

        juce::String said;
        EXPECT_EQ (JackUserStore::removeIfAbandonedIncomplete (folder, said), c.removed);
        EXPECT_EQ (folder.getChildFile ("__db.001").exists(), hadRegion && ! c.removed);
        EXPECT_EQ (filesIn (temp / "users"), users);
        if (c.said == nullptr)
            EXPECT_EQ (said, juce::String()) << said;
        else
            EXPECT_TRUE (said.contains (folder.getFullPathName()) && said.contains (c.said)) << said;
        hold.release();
    }
}

// What a JACK server of this user keeps in /dev/shm beside the store, found by trying jackd2: a
// store left cut short is kept while one runs. The store is one of the test's own, there.
TEST (JackServer, KeepsAStoreLeftCutShortBesideIt)
{
    if (! testsupport::jackKeptPrivateForCase()) // the store is made in /dev/shm, before the server
        return;
    const auto folder = JackUserStore::defaultFolder().getSiblingFile ("jack_db-test-" + juce::String ((int) ::getpid()));
    testsupport::removeFolderTree (folder);
    makeCutShortStore (folder);
    ageStore (folder);
    {
        testsupport::JackServer server;
        if (! server.startForCase())
        {
            testsupport::removeFolderTree (folder);
            return;
        }

        juce::String said;
        EXPECT_FALSE (JackUserStore::removeIfAbandonedIncomplete (folder, said)) << said;
        EXPECT_TRUE (folder.getChildFile ("__db.001").existsAsFile());
    }
    testsupport::removeFolderTree (folder);
}
