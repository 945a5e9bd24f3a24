#include "App/Jack/JackStartLook.h"
#include "App/Jack/JackUserStore.h"

#include "support/FileTestHelpers.h"
#include "support/JackLoopback.h"
#include "support/PrivateSharedMemory.h"
#include "support/ScopedEnvironment.h"
#include "support/SpawnedProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// JACK's store as a start under a file-size limit may leave it: only a store that was not there
// when the app started, and that is not whole now, is removed, and only where everything in it is
// JACK's own and nothing uses it; a store that was there, or one made without a limit, is left as
// it is. A store that an earlier program left cut short goes at the next start, unless anything
// may still use it.
namespace
{
using testsupport::ScopedFileSizeLimit;

// A file of that size, with nothing written in it (as JACK's library makes its regions).
void makeFileOfSize (const juce::File& file, off_t size)
{
    ASSERT_TRUE (file.create());
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), size), 0) << std::strerror (errno);
}

// The regions of a store as JACK's library makes them (of 8 KiB less a byte each), or empty.
void makeStore (const juce::File& folder, bool whole = true)
{
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& [name, size] : { std::pair { "__db.001", 352255 }, { "__db.002", 40959 }, { "__db.003", 49151 } })
        makeFileOfSize (folder.getChildFile (name), whole ? size : 0);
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

// Everything in the store and the store itself, dated as given.
void dateStore (const juce::File& folder, juce::Time when)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        ASSERT_TRUE (file.setLastModificationTime (when)) << file.getFullPathName();
    ASSERT_TRUE (folder.setLastModificationTime (when));
}

// As the store is some time after the program that made it has ended.
void ageStore (const juce::File& folder)
{
    dateStore (folder, juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1));
}

// Every file below the folder, by its name there, with its content.
std::map<juce::String, juce::String> filesIn (const juce::File& folder)
{
    std::map<juce::String, juce::String> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        files[file.getFileName()] = file.loadFileAsString();
    return files;
}

// The names of what is in the folder, in order.
juce::String namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (entry.getFileName());
    names.sort (false);
    return names.joinIntoString (", ");
}

// A folder of the user's holding files that JACK's store has by name.
void makeUsersFolderWithStoreNames (const juce::File& folder)
{
    ASSERT_TRUE (folder.createDirectory());
    for (const char* name : { "__db.002", "metadata.db", "DB_CONFIG" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText (juce::String ("the user's ") + name));
}

constexpr uid_t anotherUser = testsupport::ScopedUnprivilegedFileAccess::nobody;

bool owns (const juce::File& file, uid_t user)
{
    return ::lchown (file.getFullPathName().toRawUTF8(), user, user) == 0;
}

// The name of the socket a JACK server named "default" of this user listens on, beside the store.
juce::String serverSocketName()
{
    return "jack_default_" + juce::String ((int) ::geteuid()) + "_0";
}

// A socket beside the store as a JACK server leaves it: listening while the server runs (stopped
// too: a connection then waits in its queue), or closed, as a killed server leaves it.
class JackServerSocket
{
public:
    JackServerSocket (const juce::File& path, bool listening)
    {
        const auto where = path.getFullPathName().toStdString();
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        EXPECT_LT (where.size(), sizeof (address.sun_path)) << where;
        std::strncpy (address.sun_path, where.c_str(), sizeof (address.sun_path) - 1);

        descriptor = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        EXPECT_TRUE (descriptor >= 0 && ::bind (descriptor, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0
                     && ::listen (descriptor, 4) == 0)
            << std::strerror (errno);
        if (! listening)
            close();
    }

    ~JackServerSocket() { close(); }

    JackServerSocket (const JackServerSocket&) = delete;
    JackServerSocket& operator= (const JackServerSocket&) = delete;

    // Whether anything connected to it.
    bool wasConnectedTo()
    {
        const int connection = ::accept4 (descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return false;
        ::close (connection);
        return true;
    }

private:
    void close()
    {
        if (descriptor >= 0)
            ::close (descriptor);
        descriptor = -1;
    }

    int descriptor = -1;
};

// Held open or mapped by this test's own process, as by any process of this user's.
struct HeldStoreFile
{
    int descriptor = -1;
    void* mapped = MAP_FAILED;

    void open (const juce::File& file)
    {
        descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE (descriptor, 0);
    }

    void map (const juce::File& file)
    {
        const int opened = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE (opened, 0);
        mapped = ::mmap (nullptr, 4096, PROT_READ, MAP_SHARED, opened, 0);
        ::close (opened);
        ASSERT_NE (mapped, MAP_FAILED);
    }

    void release()
    {
        if (mapped != MAP_FAILED)
            ::munmap (mapped, 4096);
        if (descriptor >= 0)
            ::close (descriptor);
        descriptor = -1;
        mapped = MAP_FAILED;
    }

    ~HeldStoreFile() { release(); }
};

// What another program does meanwhile, for a removal: nothing, and a wait (which must not come)
// fails the case.
JackUserStore::Meanwhile nothingMeanwhile()
{
    return { [] (juce::RelativeTime) { ADD_FAILURE() << "waited on a store that was not changed just now"; }, nullptr };
}
} // namespace

// What a start under a limit made of the store and could not complete goes at the end of the
// start; where a JACK server answers beside it or a program holds one of its files (another start
// that joins it or makes it anew), it is left, and said.
TEST (JackUserStore, RemovesOnlyAStoreThisStartMadeAndCouldNotCompleteWhereNothingUsesIt)
{
    enum class Outcome
    {
        untouched, // nothing said
        removed,
        left // and said
    };
    HeldStoreFile hold;
    std::optional<JackServerSocket> server;
    struct Case
    {
        const char* what;
        bool limitSet;
        bool thereAtStart;
        std::function<void (const juce::File&)> makeDuringStart;
        Outcome outcome;
    };
    const Case cases[] {
        { "an empty region made under a limit", true, false, makeCutShortStore, Outcome::removed },
        { "a folder only, under a limit", true, false, [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); }, Outcome::removed },
        { "a whole store made under a limit", true, false, [] (const juce::File& f) { makeStore (f); }, Outcome::untouched },
        { "no store made under a limit", true, false, [] (const juce::File&) {}, Outcome::untouched },
        { "an empty region made without a limit", false, false, makeCutShortStore, Outcome::untouched },
        { "a store cut short before the start", true, true, [] (const juce::File&) {}, Outcome::untouched },
        { "an empty region held open by another program", true, false,
          [&hold] (const juce::File& f)
          {
              makeCutShortStore (f);
              hold.open (f.getChildFile ("__db.001"));
          },
          Outcome::left },
        { "an empty region beside a JACK server that answers", true, false,
          [&server] (const juce::File& f)
          {
              makeCutShortStore (f);
              server.emplace (f.getSiblingFile (serverSocketName()), true);
          },
          Outcome::left },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::ScopedTempFolder temp;
        const auto folder = temp / "jack_db-1000";
        if (c.thereAtStart)
            makeStore (folder, false);

        const auto store = storeOfAStart (folder, c.limitSet ? limitOfAStart : RLIM_INFINITY);
        c.makeDuringStart (folder);
        const bool wasThere = folder.exists();

        juce::String why;
        EXPECT_EQ (store->removeWhatThisStartLeftIncomplete (why, nothingMeanwhile()), c.outcome != Outcome::untouched);
        EXPECT_EQ (folder.exists(), wasThere && c.outcome != Outcome::removed);
        EXPECT_EQ (why.contains (folder.getFullPathName()), c.outcome != Outcome::untouched) << why;
        EXPECT_EQ (why.contains ("uses it now: it is left as it is."), c.outcome == Outcome::left) << why;
        hold.release();
        server.reset();
    }
}

// The store lives where everyone may write. Whatever takes its place while a start waits in JACK's
// library (a link to a folder of the user's) is left as it is; a store that holds anything that
// is not JACK's own (links or folders of JACK's names, a file of another name) is left whole, as
// JACK's library would make it anew over what is left, writing through a link there. The line
// says so.
TEST (JackUserStore, LeavesTheStoreOfThisStartWholeWhereAnythingInItIsNotJacksOwn)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& store, const juce::File& usersFolder)> makeDuringStart;
        const char* said;
        const char* leftInStore;
    };
    const Case cases[] {
        { "a link to a folder of the user's in the store's place",
          [] (const juce::File& store, const juce::File& users)
          {
              makeUsersFolderWithStoreNames (users);
              ASSERT_TRUE (users.createSymbolicLink (store, false));
          },
          "its place holds a link now: it is left as it is.", "DB_CONFIG, __db.002, metadata.db" },
        { "links of JACK's names in the store, to files of the user's",
          [] (const juce::File& store, const juce::File& users)
          {
              makeUsersFolderWithStoreNames (users);
              makeCutShortStore (store);
              for (const char* name : { "__db.002", "metadata.db" })
                  ASSERT_TRUE (users.getChildFile (name).createSymbolicLink (store.getChildFile (name), false));
          },
          "it holds what JACK does not make there (", "__db.001, __db.002, metadata.db" },
        { "a folder of JACK's name in the store",
          [] (const juce::File& store, const juce::File&)
          {
              makeCutShortStore (store);
              ASSERT_TRUE (store.getChildFile ("__db.002").createDirectory());
              ASSERT_TRUE (store.getChildFile ("__db.002").getChildFile ("kept").replaceWithText ("mine"));
          },
          "it holds what JACK does not make there (__db.002: a folder): it is left as it is.", "__db.001, __db.002" },
        { "a file of another name in the store",
          [] (const juce::File& store, const juce::File&)
          {
              makeCutShortStore (store);
              ASSERT_TRUE (store.getChildFile ("notes.txt").replaceWithText ("mine"));
          },
          "it holds what JACK does not make there (notes.txt: not of a name JACK gives): it is left as it is.",
          "__db.001, notes.txt" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::ScopedTempFolder temp;
        const auto folder = temp / "jack_db-1000";
        const auto usersFolder = temp / "users";
        const auto store = storeOfAStart (folder, limitOfAStart);
        c.makeDuringStart (folder, usersFolder);
        const auto usersBefore = filesIn (usersFolder);

        juce::String said;
        EXPECT_TRUE (store->removeWhatThisStartLeftIncomplete (said, nothingMeanwhile()));
        EXPECT_TRUE (said.contains (folder.getFullPathName()) && said.contains (c.said)) << said;
        EXPECT_EQ (filesIn (usersFolder), usersBefore);
        EXPECT_EQ (namesIn (folder), c.leftInStore);
    }
}

// What is another user's is not JACK's own of this user's: a store holding such a file is left
// whole, and a socket of a JACK server's name of this user's beside it is not connected to, and
// tells nothing. Only root can give a file to another user.
TEST (JackUserStore, LeavesWhatIsAnotherUsersAsItIsAndConnectsToNoSocketOfAnotherUser)
{
    {
        testsupport::ScopedTempFolder temp;
        const auto probe = temp / "probe";
        ASSERT_TRUE (probe.create());
        if (! owns (probe, anotherUser))
            GTEST_SKIP() << "this process cannot give a file to another user (" << std::strerror (errno)
                         << "), which only root can: run as root to try what is another user's";
    }

    std::optional<JackServerSocket> server;
    const auto makeCutShortWithAnotherUsersFile = [] (const juce::File& store)
    {
        makeCutShortStore (store);
        ASSERT_TRUE (store.getChildFile ("metadata.db").replaceWithText ("another's"));
        ASSERT_TRUE (owns (store.getChildFile ("metadata.db"), anotherUser));
    };
    struct Case
    {
        const char* what;
        bool ofThisStart; // the store this start made, or one an earlier program left
        std::function<void (const juce::File& store)> make;
        bool removed;
        const char* said;
    };
    const Case cases[] {
        { "a folder of another user's in the store's place", true,
          [] (const juce::File& store)
          {
              makeUsersFolderWithStoreNames (store);
              ASSERT_TRUE (store.getChildFile ("__db.001").create());
              for (const auto& file : store.findChildFiles (juce::File::findFiles, false))
                  ASSERT_TRUE (owns (file, anotherUser));
              ASSERT_TRUE (owns (store, anotherUser));
          },
          false, "its place holds a folder of another user's now: it is left as it is." },
        { "a file of another user's in the store this start made", true, makeCutShortWithAnotherUsersFile, false,
          "it holds what JACK does not make there (metadata.db: another user's): it is left as it is." },
        { "a file of another user's in a store left cut short", false,
          [&] (const juce::File& store)
          {
              makeCutShortWithAnotherUsersFile (store);
              ageStore (store);
          },
          false, "holds what JACK does not make there (metadata.db: another user's): it is left as it is" },
        { "beside another user's socket of a JACK server's name of this user's, listening", false,
          [&server] (const juce::File& store)
          {
              makeCutShortStore (store);
              ageStore (store);
              const auto socket = store.getSiblingFile (serverSocketName());
              server.emplace (socket, true);
              ASSERT_TRUE (owns (socket, anotherUser));
          },
          true, "was left cut short" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::ScopedTempFolder temp;
        const auto folder = temp / "jack_db-1000";
        const auto store = storeOfAStart (folder, limitOfAStart);
        c.make (folder);
        const auto before = namesIn (folder);

        juce::String said;
        const bool removed = c.ofThisStart ? store->removeWhatThisStartLeftIncomplete (said, nothingMeanwhile()) && ! folder.exists()
                                           : JackUserStore::removeIfAbandonedIncomplete (folder, said, nothingMeanwhile());
        EXPECT_EQ (removed, c.removed);
        EXPECT_EQ (namesIn (folder), c.removed ? juce::String() : before);
        EXPECT_TRUE (said.contains (folder.getFullPathName()) && said.contains (c.said)) << said;
        if (server.has_value())
        {
            EXPECT_FALSE (server->wasConnectedTo());
        }
        server.reset();
    }
}

// A start removes a store that an earlier program left cut short and that nothing can be using:
// a region of a size JACK's library does not make (empty, cut at a page, 4 GiB), or regions
// without their database, no JACK server of this user answering beside it, no process with any of
// its files open or mapped, nothing changed in it for a while (a store changed a moment ago is
// waited on until then, and looked at again). Anything else is left: silently where it is whole or
// in use, or where no look may go through it (a link in its place or in it, which the start's look
// says), and said where it holds what is not JACK's own. Nothing is removed that changed after the
// look.
TEST (JackUserStore, RemovesAStoreLeftCutShortOnlyWhereNothingUsesIt)
{
    HeldStoreFile hold;
    std::optional<JackServerSocket> server;
    // The waits asked for, as the case's other program takes the time.
    juce::Array<juce::RelativeTime> waits;

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        bool removed;
        const char* said;
        // What another program does while the store is waited on, and once it has been looked
        // at; a wait is expected only with the first.
        std::function<void (const juce::File&)> duringTheWait = nullptr;
        std::function<void (const juce::File&)> beforeRemoving = nullptr;
        // What is in the store's place afterwards, where it is not as removed or as left.
        std::optional<juce::String> leftInItsPlace = std::nullopt;
    };
    const Case cases[] {
        { "an empty region, long unchanged and unused",
          [] (const juce::File& f) { makeCutShortStore (f); ageStore (f); }, true, "was left cut short (a region empty)" },
        { "a region of 4 GiB in a store otherwise whole",
          [] (const juce::File& f)
          {
              makeStore (f);
              makeFileOfSize (f.getChildFile ("__db.001"), (off_t) 1 << 32);
              ageStore (f);
          },
          true, "was left cut short (a region of a size JACK does not make: __db.001, 4294967296 bytes)" },
        { "a region of whole 8 KiB less a byte, but over 4 GiB",
          [] (const juce::File& f)
          {
              makeStore (f);
              makeFileOfSize (f.getChildFile ("__db.001"), ((off_t) 1 << 32) + 8191);
              ageStore (f);
          },
          true, "was left cut short (a region of a size JACK does not make: __db.001, 4294975487 bytes)" },
        { "a region cut at a page, as a full /dev/shm cuts a write",
          [] (const juce::File& f)
          {
              makeStore (f);
              makeFileOfSize (f.getChildFile ("__db.002"), 36864);
              ageStore (f);
          },
          true, "was left cut short (a region of a size JACK does not make: __db.002, 36864 bytes)" },
        { "whole regions without metadata.db, as a full /dev/shm leaves them",
          [] (const juce::File& f)
          {
              makeStore (f);
              ASSERT_TRUE (f.getChildFile ("metadata.db").deleteFile());
              ASSERT_TRUE (f.getChildFile ("__db.metadata.db").create());
              ageStore (f);
          },
          true, "was left cut short (no metadata.db beside its regions)" },
        { "beside what a killed JACK server leaves: its shared memory, semaphores and socket",
          [&server] (const juce::File& f)
          {
              makeCutShortStore (f);
              ageStore (f);
              const auto uid = juce::String ((int) ::geteuid());
              for (const auto& name : { "jack-" + uid + "-0", "jack_sem." + uid + "_default_system" })
                  ASSERT_TRUE (f.getSiblingFile (name).replaceWithText ("server"));
              server.emplace (f.getSiblingFile (serverSocketName()), false);
          },
          true, "was left cut short" },
        { "beside a JACK server's socket that takes connections (a running or stopped server's)",
          [&server] (const juce::File& f)
          {
              makeCutShortStore (f);
              ageStore (f);
              server.emplace (f.getSiblingFile (serverSocketName()), true);
          },
          false, nullptr },
        { "a link of JACK's name in it, to a file of the user's",
          [] (const juce::File& f)
          {
              const auto users = f.getSiblingFile ("users");
              makeUsersFolderWithStoreNames (users);
              makeCutShortStore (f);
              ASSERT_TRUE (users.getChildFile ("__db.002").createSymbolicLink (f.getChildFile ("__db.002"), false));
              ageStore (f);
          },
          false, nullptr },
        { "another file in it",
          [] (const juce::File& f)
          {
              makeCutShortStore (f);
              ASSERT_TRUE (f.getChildFile ("notes.txt").replaceWithText ("mine"));
              ageStore (f);
          },
          false, "holds what JACK does not make there (notes.txt: not of a name JACK gives): it is left as it is" },
        { "a whole store", [] (const juce::File& f) { makeStore (f); ageStore (f); }, false, nullptr },
        { "a folder only", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); ageStore (f); }, false, nullptr },
        { "held open by a process",
          [&hold] (const juce::File& f)
          {
              makeStore (f);
              ASSERT_TRUE (testsupport::writeBytes (f.getChildFile ("__db.003"), {}));
              hold.open (f.getChildFile ("__db.002"));
              ageStore (f);
          },
          false, nullptr },
        { "mapped by a process",
          [&hold] (const juce::File& f)
          {
              makeStore (f);
              ASSERT_TRUE (testsupport::writeBytes (f.getChildFile ("__db.003"), {}));
              hold.map (f.getChildFile ("__db.001"));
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
          false, nullptr },
        // As a start killed a moment ago leaves it, with the next start at once.
        { "an empty region made just now, then left alone", makeCutShortStore, true, "was left cut short", ageStore },
        { "an empty region made just now, and changed again while waited on", makeCutShortStore, false, nullptr,
          [] (const juce::File& f) { ASSERT_TRUE (f.getChildFile ("__db.001").setLastModificationTime (juce::Time::getCurrentTime())); } },
        { "dated later than now (the clock set back)",
          [] (const juce::File& f)
          {
              makeCutShortStore (f);
              dateStore (f, juce::Time::getCurrentTime() + juce::RelativeTime::hours (1));
          },
          false, nullptr },
        // Another program at work between the look and the removal.
        { "the folder put elsewhere after the look, and another made in its place",
          [] (const juce::File& f) { makeCutShortStore (f); ageStore (f); }, true, "; the folder is left, as it changed meanwhile.",
          nullptr,
          [] (const juce::File& f)
          {
              ASSERT_TRUE (f.moveFileTo (f.getSiblingFile ("moved")));
              ASSERT_TRUE (f.createDirectory());
          },
          juce::String() },
        { "its region made anew after the look",
          [] (const juce::File& f) { makeCutShortStore (f); ageStore (f); }, true, "; left in it, as they changed meanwhile: __db.001.",
          nullptr,
          [] (const juce::File& f)
          {
              // The old one kept elsewhere, so that the new one cannot have its number.
              const auto region = f.getChildFile ("__db.001");
              ASSERT_TRUE (region.moveFileTo (f.getSiblingFile ("earlier region")));
              ASSERT_TRUE (region.create());
          },
          juce::String ("__db.001") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::ScopedTempFolder temp;
        const auto folder = temp / "jack_db-1000";
        c.make (folder);
        const auto users = filesIn (temp / "users");
        const auto before = namesIn (folder);

        waits.clear();
        const JackUserStore::Meanwhile meanwhile {
            [&] (juce::RelativeTime wait)
            {
                waits.add (wait);
                if (c.duringTheWait != nullptr)
                    c.duringTheWait (folder);
            },
            [&] { if (c.beforeRemoving != nullptr) c.beforeRemoving (folder); }
        };

        juce::String said;
        EXPECT_EQ (JackUserStore::removeIfAbandonedIncomplete (folder, said, meanwhile), c.removed);
        EXPECT_EQ (namesIn (folder), c.leftInItsPlace.value_or (c.removed ? juce::String() : before));
        EXPECT_EQ (folder.isDirectory(), ! c.removed || c.leftInItsPlace.has_value());
        EXPECT_EQ (filesIn (temp / "users"), users);
        if (c.said == nullptr)
            EXPECT_EQ (said, juce::String()) << said;
        else
            EXPECT_TRUE (said.contains (folder.getFullPathName()) && said.contains (c.said)) << said;

        // Once at most, and only as long as the store had still to be left alone.
        EXPECT_EQ (waits.size(), c.duringTheWait != nullptr ? 1 : 0);
        for (const auto& wait : waits)
            EXPECT_TRUE (wait > juce::RelativeTime() && wait <= juce::RelativeTime::seconds (JackUserStore::secondsUntouchedWhenAbandoned))
                << wait.inMilliseconds() << " ms";
        hold.release();
        server.reset();
    }
}

namespace
{
// Whether a child of this process runs (or is stopped): not once all its threads have ended (and
// with them its open files), though it is not yet waited for.
bool childRuns (pid_t child)
{
    siginfo_t info {};
    return ::waitid (P_PID, (id_t) child, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}
} // namespace

// jackd itself, beside a store left cut short (one of the test's own, there): while it runs, and
// while it is stopped (as a hung one), the store is kept; killed, it leaves its shared memory,
// semaphores and socket behind, and the store goes.
TEST (JackServer, KeepsAStoreLeftCutShortBesideItWhileItRunsOrIsStoppedButNotOnceKilled)
{
    if (! testsupport::jackKeptPrivateForCase()) // the store is made in /dev/shm, before the server
        return;
    const auto folder = JackUserStore::defaultFolder().getSiblingFile ("jack_db-test-" + juce::String ((int) ::getpid()));
    testsupport::removeFolderTree (folder);
    const auto removed = [&folder]
    {
        makeCutShortStore (folder);
        ageStore (folder);
        juce::String said;
        const bool wasRemoved = JackUserStore::removeIfAbandonedIncomplete (folder, said, nothingMeanwhile());
        EXPECT_EQ (wasRemoved, ! folder.exists()) << said;
        testsupport::removeFolderTree (folder);
        return wasRemoved;
    };

    {
        testsupport::JackServer server;
        if (! server.startForCase())
            return;

        EXPECT_FALSE (removed()) << "beside a running server";
        ASSERT_EQ (::kill (server.getProcessId(), SIGSTOP), 0);
        EXPECT_FALSE (removed()) << "beside a stopped server";
        ASSERT_EQ (::kill (server.getProcessId(), SIGCONT), 0);

        ASSERT_EQ (::kill (server.getProcessId(), SIGKILL), 0);
        // Many times what the system takes to end a killed program.
        constexpr int killedServerBoundMs = 10000;
        for (int waited = 0; waited < killedServerBoundMs && childRuns (server.getProcessId()); waited += 50)
            juce::Thread::sleep (50);
        ASSERT_FALSE (childRuns (server.getProcessId()))
            << "the killed server still ran " << killedServerBoundMs / 1000 << " s after SIGKILL";
        EXPECT_TRUE (juce::File ("/dev/shm").getChildFile ("jack_" + server.getName() + "_" + juce::String ((int) ::geteuid()) + "_0").exists())
            << "the killed server left no socket";
        EXPECT_TRUE (removed()) << "beside a killed server's files";
    }

    // A server of the same name takes the killed one's place in JACK's registry and clears what
    // it left, and ends as a server does.
    testsupport::JackServer next;
    next.startForCase();
}

namespace
{
// What a JACK program leaves of the store where /dev/shm is full: the app's helper looks for JACK
// (with no server) in a namespace of its own whose /dev/shm is a tmpfs of that size, which JACK's
// library fills as it makes the store, and what it leaves there is copied into this test's own
// /dev/shm, as this user's store. Empty where that was done, else why not.
juce::String leaveTheStoreOfAFullSharedMemory (const juce::String& size)
{
    testsupport::ScopedTempFolder temp;
    // In its own user namespace the helper is root over this user's files only: its store there is
    // jack_db-0, made of files of this user's.
    const auto outer = temp / "outer";
    const juce::String script = "set -e; mount --bind /dev/shm \"$1\"; mount -t tmpfs -o size=\"$2\",mode=1777 tmpfs /dev/shm; "
                                "\"$3\" list quarvo-helper 'Hovrin Tarmel' >/dev/null 2>&1 || true; cp -a /dev/shm/jack_db-0 \"$1/$4\"";
    testsupport::SpawnedProcess filled;
    if (! outer.createDirectory()
        || ! filled.start ({ "unshare", "--map-root-user", "--mount", "sh", "-c", script, "sh", outer.getFullPathName(), size,
                             QUARVO_JACK_HELPER_PATH, JackUserStore::defaultFolder().getFileName() },
                           { "JACK_DEFAULT_SERVER=quarvo-no-such-server" }))
        return "unshare could not be started";
    // The helper's look with no server ends within a second or two; it stops at once in a full
    // /dev/shm.
    constexpr int lookBoundMs = 30000;
    if (! filled.waitForExit (lookBoundMs))
    {
        filled.stop();
        // A fault, not a system without such a /dev/shm: it fails the case its skip then ends.
        ADD_FAILURE() << "the look in a full /dev/shm had not ended after " << lookBoundMs / 1000 << " s:\n" << filled.readOutput();
        return "the look did not end";
    }
    return filled.getExitCode() == 0 ? juce::String() : "unshare and a small tmpfs: " + filled.readOutput().trim();
}
} // namespace

// A JACK program that fills /dev/shm as it makes the store dies there (SIGBUS, as it touches a
// region it could not be given room for), leaving its regions whole in size without their
// database: JACK's library then waits on them at every start, as on a store cut short, until it
// gives up after half a minute. The app's start names that store where its look waited on it, and
// removes it once it is plainly abandoned; the next look makes it whole.
TEST (JackUserStore, RemovesTheStoreThatAFullSharedMemoryLeftBroken)
{
    if (! testsupport::jackKeptPrivateForCase())
        return;
    const auto folder = JackUserStore::defaultFolder();
    testsupport::removeFolderTree (folder);
    if (const auto whyNot = leaveTheStoreOfAFullSharedMemory ("128k"); whyNot.isNotEmpty())
        GTEST_SKIP() << "No /dev/shm of 128 KiB can be had here (" << whyNot << "): the stores a full one leaves are made by "
                     << "hand in RemovesAStoreLeftCutShortOnlyWhereNothingUsesIt";
    ASSERT_TRUE (folder.getChildFile ("__db.001").existsAsFile() && ! folder.getChildFile ("metadata.db").exists())
        << "a full /dev/shm left other than regions without their database: " << namesIn (folder);
    ageStore (folder);

    const testsupport::ScopedEnvironment none ("JACK_DEFAULT_SERVER", juce::String ("quarvo-no-such-server"));
    {
        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        EXPECT_FALSE (look.keepsJack());
        EXPECT_EQ (look.lines().joinIntoString ("\n"),
                   "the app's look for a JACK server waited on JACK's store for this user (\"" + folder.getFullPathName()
                       + "\"), which is cut short, for 5 s: the app removes it as it starts once nothing uses it, or remove it "
                         "by hand (rm -r \"" + folder.getFullPathName() + "\") once no JACK program runs. JACK devices are not "
                         "offered until the app starts again.");
    }
    ageStore (folder);

    juce::String said;
    EXPECT_TRUE (JackUserStore::removeIfAbandonedIncomplete (folder, said, nothingMeanwhile()));
    EXPECT_TRUE (said.contains ("was left cut short (no metadata.db beside its regions)")) << said;

    const JackStartLook next ("quarvo-helper", "Hovrin Tarmel");
    EXPECT_TRUE (next.keepsJack());
    EXPECT_TRUE (next.lines().isEmpty()) << next.lines().joinIntoString ("\n");
    EXPECT_TRUE (folder.getChildFile ("metadata.db").existsAsFile()) << namesIn (folder);
}
