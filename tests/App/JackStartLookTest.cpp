#include "App/Jack/JackHelperRun.h"
#include "App/Jack/JackStartLook.h"
#include "App/Jack/JackUserStore.h"

#include "support/FileTestHelpers.h"
#include "support/JackLoopback.h"
#include "support/PrivateSharedMemory.h"
#include "support/ScopedEnvironment.h"
#include "support/ServerStopped.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The app's first look for JACK as it starts: a server found, or none, keeps JACK for the
// framework's looks; a server that does not answer within the bound, or a helper that cannot
// look, gives JACK up for the run, said in one line.
TEST (JackStartLook, KeepsJackWhereTheLookComesToAnAnswerAndGivesItUpOtherwise)
{
    testsupport::JackServer server;
    if (! server.startForCase())
        return;

    {
        SCOPED_TRACE ("a server that answers");
        const testsupport::ScopedEnvironment chosen ("JACK_DEFAULT_SERVER", server.getName());
        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        EXPECT_TRUE (look.keepsJack());
        EXPECT_TRUE (look.lines().isEmpty()) << look.lines().joinIntoString ("\n");
    }
    {
        SCOPED_TRACE ("no server");
        const testsupport::ScopedEnvironment none ("JACK_DEFAULT_SERVER", juce::String ("quarvo-no-such-server"));
        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        EXPECT_TRUE (look.keepsJack());
        EXPECT_TRUE (look.lines().isEmpty()) << look.lines().joinIntoString ("\n");
    }
    {
        SCOPED_TRACE ("a server that does not answer");
        const testsupport::ScopedEnvironment chosen ("JACK_DEFAULT_SERVER", server.getName());
        // Timed against its bound: past it and a margin for a loaded machine the server runs again,
        // which ends a look that would have waited longer, and the case fails at once rather than
        // waiting that out.
        constexpr auto bound = std::chrono::milliseconds (JackStartLook::boundMs);
        constexpr auto margin = std::chrono::seconds (5);
        testsupport::ServerStopped hung (server.getProcessId(), bound + margin);
        ASSERT_TRUE (hung.stopped);
        const auto lookedAt = std::chrono::steady_clock::now();
        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - lookedAt).count();
        EXPECT_FALSE (hung.resumedByBound()) << "the look on a stopped server had not ended " << (bound + margin).count()
                                             << " ms after it began (its bound: " << bound.count() << " ms); it ended "
                                             << tookMs << " ms after, once the server ran again";
        hung.resume();
        EXPECT_GE (tookMs, JackStartLook::boundMs) << "the look said it waited its bound, but gave up sooner";
        EXPECT_FALSE (look.keepsJack());
        EXPECT_EQ (look.lines(), juce::StringArray ("the JACK server did not answer within 5 s as the app started (a server "
                                                    "stopped, or hung?): JACK devices are not offered until the app starts again."));
    }
    {
        SCOPED_TRACE ("no helper");
        const auto helper = JackHelperRun::program();
        const auto missing = helper.getSiblingFile ("quarvo-no-such-helper");
        JackHelperRun::setProgram (missing);
        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        JackHelperRun::setProgram (helper);
        EXPECT_FALSE (look.keepsJack());
        EXPECT_EQ (look.lines(), juce::StringArray ("the app's look for a JACK server could not be made (its helper \""
                                                    + missing.getFullPathName() + "\" is missing): JACK devices are not "
                                                    "offered until the app starts again."));
    }
}

// The JACK library's own lines about its store, which it writes to the standard error: the first
// is said in the app's words, with its bytes that are not printable left out (they come from the
// store's files).
TEST (JackStartLook, SaysTheLibrarysStoreLinesInItsOwnWords)
{
    const juce::File store ("/dev/shm/jack_db-1000");
    struct Case
    {
        const char* what;
        juce::String written, said;
    };
    const Case cases[] {
        { "nothing", "", "" },
        { "other lines", "Cannot connect to server socket err = No such file or directory\n", "" },
        { "two store lines", "BDB1546 unable to join the environment\nBDB0061 PANIC\n",
          "JACK's library could not use its store for this user (\"/dev/shm/jack_db-1000\"), and said: \"BDB1546 unable to "
          "join the environment\"." },
        { "raw bytes", juce::String::fromUTF8 ("BDB3017 \x01\x02unlink: /dev/shm/\xc3\xa9x\n"),
          "JACK's library could not use its store for this user (\"/dev/shm/jack_db-1000\"), and said: \"BDB3017 unlink: "
          "/dev/shm/x\"." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (JackStartLook::storeLinesInOwnWords (c.written, store), c.said) << c.what;
}

namespace
{
const juce::String notOfferedUntilTheAppStartsAgain { "JACK devices are not offered until the app starts again." };

// Everything below a folder, by its path there: a file with its content, a folder or a link as such.
std::map<juce::String, juce::String> everythingBelow (const juce::File& folder)
{
    std::map<juce::String, juce::String> found;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        found[entry.getRelativePathFrom (folder)] = entry.isSymbolicLink() ? "a link"
                                                    : entry.isDirectory()  ? "a folder"
                                                                           : entry.loadFileAsString();
    return found;
}

// JACK's store as its library makes it, by a look with no server.
void haveJackMakeTheStore()
{
    const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
    ASSERT_TRUE (look.keepsJack() && look.lines().isEmpty()) << look.lines().joinIntoString ("\n");
    ASSERT_TRUE (JackUserStore::defaultFolder().getChildFile ("metadata.db").existsAsFile());
}
} // namespace

// Where the user's store's place holds what JACK's library would write through (a link there or in
// the store, to the user's own folder or file) or cannot use (not a folder), the start runs no
// look at all: JACK is given up for the run, said in one line of what is there and what the user
// does, and what the link leads to is left as it was (the library would have made its store in
// the user's folder, over a file of a region's name there).
TEST (JackStartLook, GivesJackUpWithoutALookWhereTheStoresPlaceWouldBeWrittenThroughOrCannotBeUsed)
{
    if (! testsupport::jackKeptPrivateForCase())
        return;
    const testsupport::ScopedEnvironment none ("JACK_DEFAULT_SERVER", juce::String ("quarvo-no-such-server"));
    const auto store = JackUserStore::defaultFolder();
    const auto path = "\"" + store.getFullPathName() + "\"";
    const auto linkedTo = [&store] (const juce::File& users)
    {
        ASSERT_TRUE (users.createSymbolicLink (store, false));
    };

    struct Case
    {
        const char* what;
        std::function<void (const juce::File& usersFolder)> make;
        juce::String said;
    };
    const juce::String linkLine = "JACK's store for this user (" + path + ") is a link, which JACK's library would follow: JACK is "
                                  "not looked for in this run, so that nothing is written there; remove the link by hand (rm "
                                  + path + ").";
    const Case cases[] {
        { "a link to a folder of the user's holding a file of a region's name",
          [&] (const juce::File& users)
          {
              ASSERT_TRUE (users.getChildFile ("__db.002").replaceWithText ("a line of text"));
              linkedTo (users);
          },
          linkLine },
        { "a link to an empty folder of the user's", linkedTo, linkLine },
        { "a link to a folder holding a store cut short",
          [&] (const juce::File& users)
          {
              ASSERT_TRUE (users.getChildFile ("__db.001").create());
              linkedTo (users);
          },
          linkLine },
        { "a file in its place",
          [&store] (const juce::File&) { ASSERT_TRUE (store.replaceWithText ("a file")); },
          "JACK's store for this user (" + path + ") is not a folder: JACK is not looked for in this run, so that nothing is "
          "written there; remove it by hand (rm " + path + ")." },
        { "a link in the store to a file of the user's",
          [&store] (const juce::File& users)
          {
              haveJackMakeTheStore();
              ASSERT_TRUE (users.getChildFile ("__db.002").replaceWithText ("a line of text"));
              ASSERT_TRUE (store.getChildFile ("__db.002").deleteFile());
              ASSERT_TRUE (users.getChildFile ("__db.002").createSymbolicLink (store.getChildFile ("__db.002"), false));
          },
          "JACK's store for this user (" + path + ") holds links (__db.002), which JACK's library would follow: JACK is not "
          "looked for in this run, so that nothing is written there; remove the store by hand (rm -r " + path
          + "), once what is in it has been looked at." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::ScopedTempFolder temp;
        const auto users = temp / "users";
        ASSERT_TRUE (users.createDirectory());
        c.make (users);
        const auto usersBefore = everythingBelow (users);

        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        EXPECT_FALSE (look.keepsJack());
        EXPECT_EQ (look.lines().joinIntoString ("\n"), c.said + " " + notOfferedUntilTheAppStartsAgain);
        EXPECT_EQ (everythingBelow (users), usersBefore);
        testsupport::removeFolderTree (store);
        store.deleteFile();
    }
}

// A folder in the store's place that is another user's, or the user's own but of a mode that
// keeps the user out of it (000), is given up as the others, and said as what it is; one that the
// mode does not keep the user out of (root's) is looked through as usual. Only root can give a
// folder to another user, and only an ordinary user is kept out by a mode.
TEST (JackStartLook, GivesJackUpWithoutALookWhereTheStoreIsAnotherUsersOrKeepsTheUserOut)
{
    if (! testsupport::jackKeptPrivateForCase())
        return;
    const testsupport::ScopedEnvironment none ("JACK_DEFAULT_SERVER", juce::String ("quarvo-no-such-server"));
    const auto store = JackUserStore::defaultFolder();
    const auto path = "\"" + store.getFullPathName() + "\"";
    const auto onlyLine = [] (const juce::String& said) { return said + " " + notOfferedUntilTheAppStartsAgain; };
    juce::StringArray notTried;

    ASSERT_TRUE (store.createDirectory());
    if (::chown (store.getFullPathName().toRawUTF8(), testsupport::ScopedUnprivilegedFileAccess::nobody,
                 testsupport::ScopedUnprivilegedFileAccess::nobody) == 0)
    {
        SCOPED_TRACE ("a folder of another user's");
        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        EXPECT_FALSE (look.keepsJack());
        EXPECT_EQ (look.lines().joinIntoString ("\n"),
                   onlyLine ("JACK's store for this user (" + path + ") is a folder of another user's: JACK is not looked for "
                             "in this run, so that nothing is written there; that user, or root, removes it."));
        EXPECT_TRUE (store.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
    }
    else
        notTried.add ("a folder of another user's (this process cannot give one away: " + juce::String (std::strerror (errno)) + ")");
    testsupport::removeFolderTree (store);

    ASSERT_TRUE (store.createDirectory());
    ASSERT_EQ (::chmod (store.getFullPathName().toRawUTF8(), 0), 0);
    if (testsupport::openIsRefused (store, O_RDONLY | O_DIRECTORY))
    {
        SCOPED_TRACE ("a folder of the user's at mode 000");
        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        EXPECT_FALSE (look.keepsJack());
        EXPECT_EQ (look.lines().joinIntoString ("\n"),
                   onlyLine ("JACK's store for this user (" + path + ") is a folder of this user's that this user may not use "
                             "(mode 000): JACK is not looked for in this run, so that nothing is written there; let the user "
                             "in again by hand (chmod 700 " + path + "), or remove it."));
    }
    else
    {
        SCOPED_TRACE ("a folder of the user's at mode 000, which does not keep the user out (root)");
        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        EXPECT_TRUE (look.keepsJack());
        EXPECT_TRUE (look.lines().isEmpty()) << look.lines().joinIntoString ("\n");
        notTried.add ("a folder of the user's at mode 000 (the mode does not keep this process out)");
    }
    ::chmod (store.getFullPathName().toRawUTF8(), 0700);
    testsupport::removeFolderTree (store);

    if (notTried.size() == 2)
        GTEST_SKIP() << "Neither case can be tried here: " << notTried.joinIntoString ("; ");
    for (const auto& why : notTried)
        std::cout << "Not tried here: " << why << "\n";
}

// A look that comes to nothing where no JACK server answers, but JACK's store is there, waited
// on the store: it is named, with what the user does, and no server is blamed. The library waits
// as on a store being made on a store of its own names and sizes whose first region does not
// begin with its mark, and on a region of 4 GiB (which counts as cut short).
TEST (JackStartLook, NamesTheStoreWhereTheLookWaitedOnItWithNoServerAnswering)
{
    if (! testsupport::jackKeptPrivateForCase())
        return;
    const testsupport::ScopedEnvironment none ("JACK_DEFAULT_SERVER", juce::String ("quarvo-no-such-server"));
    const auto store = JackUserStore::defaultFolder();
    const auto path = "\"" + store.getFullPathName() + "\"";
    const auto firstRegion = store.getChildFile ("__db.001").getFullPathName();
    struct Case
    {
        const char* what;
        std::function<void()> breakTheStore;
        juce::String said;
    };
    const Case cases[] {
        { "its first region's mark wiped",
          [&]
          {
              const int region = ::open (firstRegion.toRawUTF8(), O_WRONLY | O_CLOEXEC);
              ASSERT_GE (region, 0) << std::strerror (errno);
              EXPECT_EQ (::pwrite (region, "\0\0\0\0", 4, 0), 4);
              ::close (region);
          },
          "the app's look for a JACK server waited on JACK's store for this user (" + path + "), which JACK's library cannot "
          "use, for 5 s, with no JACK server of this user answering: remove it by hand (rm -r " + path + ") once no JACK "
          "program runs." },
        { "its first region of 4 GiB",
          [&] { ASSERT_EQ (::truncate (firstRegion.toRawUTF8(), (off_t) 1 << 32), 0) << std::strerror (errno); },
          "the app's look for a JACK server waited on JACK's store for this user (" + path + "), which is cut short, for 5 s: "
          "the app removes it as it starts once nothing uses it, or remove it by hand (rm -r " + path + ") once no JACK "
          "program runs." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::removeFolderTree (store);
        haveJackMakeTheStore();
        c.breakTheStore();

        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        EXPECT_FALSE (look.keepsJack());
        EXPECT_EQ (look.lines().joinIntoString ("\n"), c.said + " " + notOfferedUntilTheAppStartsAgain);
    }
    testsupport::removeFolderTree (store);
}

namespace
{
// This thread alone acts as another user (its effective user, as a set-user-id program's), its
// real user still root: the system keeps each thread's identity, and the call is made to the
// system itself, as the C library would change every thread's. The process may then be dumped
// again (a change of user forbids it).
class ThisThreadsEffectiveUser
{
public:
    explicit ThisThreadsEffectiveUser (uid_t user)
    {
        changed = ::syscall (SYS_setresgid, -1, user, -1) == 0 && ::syscall (SYS_setresuid, -1, user, -1) == 0;
    }

    ~ThisThreadsEffectiveUser()
    {
        ::syscall (SYS_setresuid, -1, 0, -1);
        ::syscall (SYS_setresgid, -1, 0, -1);
        ::prctl (PR_SET_DUMPABLE, 1);
    }

    ThisThreadsEffectiveUser (const ThisThreadsEffectiveUser&) = delete;
    ThisThreadsEffectiveUser& operator= (const ThisThreadsEffectiveUser&) = delete;

    bool isChanged() const noexcept { return changed; }

private:
    bool changed = false;
};
} // namespace

// JACK's library names the store by the effective user, and makes it as that user: the app looks
// at the one it makes, and finds it that user's own (a program whose real and effective users
// differ, as one started set-user-id). Only root can have the two differ.
TEST (JackStartLook, LooksAtTheStoreOfTheEffectiveUserAsJacksLibraryNamesIt)
{
    if (! testsupport::jackKeptPrivateForCase())
        return;
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can run with an effective user other than its real one";
    const testsupport::ScopedEnvironment none ("JACK_DEFAULT_SERVER", juce::String ("quarvo-no-such-server"));
    constexpr uid_t effective = testsupport::ScopedUnprivilegedFileAccess::nobody;
    const auto made = juce::File ("/dev/shm/jack_db-" + juce::String ((int) effective));
    // The helper where that user can start it: the build folder may be in one only root enters (a
    // fresh clone in a folder of mode 700), and the test's /dev/shm is its own.
    const auto helper = JackHelperRun::program();
    const auto reachable = juce::File ("/dev/shm").getNonexistentChildFile ("quarvo-helper-copy", {}, false);
    ASSERT_TRUE (reachable.createDirectory());
    const auto copy = reachable.getChildFile (helper.getFileName());
    ASSERT_TRUE (helper.copyFileTo (copy));
    ASSERT_EQ (::chmod (reachable.getFullPathName().toRawUTF8(), 0755) | ::chmod (copy.getFullPathName().toRawUTF8(), 0755), 0);
    JackHelperRun::setProgram (copy);

    {
        ThisThreadsEffectiveUser asAnother (effective);
        ASSERT_TRUE (asAnother.isChanged()) << std::strerror (errno);
        EXPECT_EQ (JackUserStore::defaultFolder().getFullPathName(), made.getFullPathName());
        const JackStartLook look ("quarvo-helper", "Hovrin Tarmel");
        EXPECT_TRUE (look.keepsJack());
        EXPECT_TRUE (look.lines().isEmpty()) << look.lines().joinIntoString ("\n");
        EXPECT_TRUE (made.getChildFile ("metadata.db").existsAsFile()) << "JACK's library made no store at " << made.getFullPathName();
        EXPECT_TRUE (JackUserStore::whyNoLookMayGoThrough (made).isEmpty()) << JackUserStore::whyNoLookMayGoThrough (made);
    }
    JackHelperRun::setProgram (helper);
    testsupport::removeFolderTree (reachable);
    testsupport::removeFolderTree (made);
}
