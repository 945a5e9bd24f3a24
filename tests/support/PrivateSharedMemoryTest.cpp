#include "support/FileTestHelpers.h"
#include "support/PrivateSharedMemory.h"
#include "support/SpawnedProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

// The test process's own /dev/shm, and what getting it leaves the process: that it is a fresh one
// the process did not start with, that the tests keep no more rights than their user, and what
// the JACK cases do where the system gives none.
namespace
{
// The view this process started with, taken before main asked for a /dev/shm of its own: its mount
// namespace and that namespace's /dev/shm (a descriptor to look up names in, nothing more).
struct StartingView
{
    ino_t mountNamespace = 0;
    int sharedMemory = -1;

    StartingView()
    {
        struct stat info {};
        if (::stat ("/proc/self/ns/mnt", &info) == 0)
            mountNamespace = info.st_ino;
        sharedMemory = ::open ("/dev/shm", O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
};
const StartingView startingView;

ino_t currentMountNamespace()
{
    struct stat info {};
    return ::stat ("/proc/self/ns/mnt", &info) == 0 ? info.st_ino : 0;
}

// The capability sets of a process's status, but the bounding set, that hold any: "CapEff
// 000001ffffffffff", say.
juce::StringArray capabilitiesHeld (const juce::String& status)
{
    juce::StringArray held;
    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith ("Cap") && ! line.startsWith ("CapBnd")
            && line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64() != 0)
            held.add (line.replaceCharacter ('\t', ' '));
    return held;
}

int occurrences (const juce::String& text, const juce::String& part)
{
    int count = 0;
    for (int at = text.indexOf (part); at >= 0; at = text.indexOf (at + 1, part))
        ++count;
    return count;
}
} // namespace

// The tests' /dev/shm is a fresh tmpfs, in a mount namespace other than the one the process
// started in, and what is made there does not show in the /dev/shm it started with (the user's).
TEST (PrivateSharedMemory, IsAFreshTmpfsThatTheStartingViewDoesNotShow)
{
    if (! testsupport::jackKeptPrivateForCase())
        return;
    ASSERT_GE (startingView.sharedMemory, 0) << "/dev/shm could not be opened as the process started";

    EXPECT_NE (currentMountNamespace(), startingView.mountNamespace) << "still in the mount namespace it started in";

    struct statfs fileSystem {};
    ASSERT_EQ (::statfs ("/dev/shm", &fileSystem), 0);
    EXPECT_EQ ((long) fileSystem.f_type, (long) TMPFS_MAGIC);
    struct stat now {}, started {};
    ASSERT_EQ (::stat ("/dev/shm", &now), 0);
    ASSERT_EQ (::fstat (startingView.sharedMemory, &started), 0);
    EXPECT_NE (now.st_dev, started.st_dev) << "/dev/shm is still the one the process started with";

    const auto name = "quarvo-own-" + std::to_string (::getpid());
    const auto path = "/dev/shm/" + name;
    const int made = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE (made, 0) << path;
    ::close (made);
    struct stat seen {};
    EXPECT_NE (::fstatat (startingView.sharedMemory, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW), 0)
        << path << " shows in the /dev/shm the process started with";
    ::unlink (path.c_str());
}

// Not as root, the /dev/shm comes through a user namespace, whose rights over the user's files go
// with the mount: the test process, and the programs it starts (jackd, the app), are refused a
// file of mode 000 and a write into a read-only folder, as their user is.
TEST (PrivateSharedMemory, LeavesTheTestsNoMoreRightsThanTheirUser)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "run as root, whom mode bits do not bind: only an ordinary user's run shows the refusal";

    testsupport::ScopedTempFolder folder;
    const auto unreadable = folder / "unreadable";
    const auto readOnly = folder / "read-only";
    ASSERT_TRUE (unreadable.replaceWithText ("kept from the user"));
    ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0), 0);
    ASSERT_TRUE (readOnly.createDirectory());
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0555), 0);

    EXPECT_TRUE (testsupport::openIsRefused (unreadable, O_RDONLY));
    EXPECT_TRUE (testsupport::openIsRefused (readOnly.getChildFile ("new"), O_WRONLY | O_CREAT | O_EXCL));
    const auto held = capabilitiesHeld (juce::File ("/proc/self/status").loadFileAsString());
    EXPECT_TRUE (held.isEmpty()) << held.joinIntoString (", ");

    testsupport::SpawnedProcess shell;
    ASSERT_TRUE (shell.start ({ "/bin/sh", "-c", "grep ^Cap /proc/self/status; cat \"$1\"; : > \"$2/new\"", "sh",
                                unreadable.getFullPathName(), readOnly.getFullPathName() }));
    ASSERT_TRUE (shell.waitForExit (60000));
    const auto output = shell.readOutput();
    EXPECT_TRUE (capabilitiesHeld (output).isEmpty()) << output;
    EXPECT_FALSE (output.contains ("kept from the user")) << output;
    EXPECT_EQ (occurrences (output, "Permission denied"), 2) << output;
    EXPECT_FALSE (readOnly.getChildFile ("new").exists());
}

// Where the system gives no namespace (unshare refused, as some containers refuse it), the cases
// that run JACK or start the app run none of it: they fail, each with the one line that says why,
// where JACK is required, and are skipped with it otherwise; none passes. Tried in a test binary
// of its own, started with unshare refused: it stays in this process's own mount namespace, so
// that whatever it does were it to touch JACK after all lands in this test's /dev/shm.
TEST (PrivateSharedMemory, WhereNoneCanBeHadJackCasesFailIfRequiredAndAreSkippedOtherwise)
{
    if (! testsupport::jackKeptPrivateForCase())
        return;
    ASSERT_NE (currentMountNamespace(), startingView.mountNamespace) << "not tried outside a /dev/shm of this test's own";

    const juce::String why = "no mount namespace, nor a user namespace (unshare): Operation not permitted";
    struct Case
    {
        const char* required;
        bool fails;
        juce::String line;
    };
    const Case cases[] {
        { "1", true, "JACK is required here (QUARVO_REQUIRE_JACK=1), but this test has no /dev/shm of its own (" + why + ")" },
        { "", false, "No /dev/shm of this test's own (" + why + ")" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("QUARVO_REQUIRE_JACK=") + c.required);
        testsupport::SpawnedProcess tests;
        ASSERT_TRUE (tests.start ({ "/proc/self/exe", "--gtest_filter=JackLoopback.*:StandaloneApp.*:*StandaloneAppWayOut.*" },
                                  { "QUARVO_TEST_REFUSE_NAMESPACES=1", juce::String ("QUARVO_REQUIRE_JACK=") + c.required },
                                  testsupport::SpawnedProcess::Lifetime::endsWithStartingThread));
        ASSERT_TRUE (tests.waitForExit (300000)) << tests.readOutput();
        const auto output = tests.readOutput();

        EXPECT_EQ (tests.getExitCode(), c.fails ? 1 : 0) << output;
        EXPECT_TRUE (output.contains ("QuarvoTests: no /dev/shm of its own (" + why + ")")) << output;
        const int ran = output.fromLastOccurrenceOf ("[==========] ", false, false).getIntValue(); // "N tests from ... ran"
        EXPECT_GT (ran, 2) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 0 tests.")) << output;
        EXPECT_TRUE (output.contains ((c.fails ? "[  FAILED  ] " : "[  SKIPPED ] ") + juce::String (ran) + " tests, listed below"))
            << output;
        EXPECT_EQ (occurrences (output, c.line), ran) << output;
    }
}
