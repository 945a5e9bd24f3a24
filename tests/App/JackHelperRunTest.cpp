#include "App/Jack/JackHelperRun.h"
#include "App/Jack/JackGraphProbe.h"
#include "App/Jack/JackServerLook.h"
#include "App/Jack/JackUserStore.h"

#include "support/FileTestHelpers.h"
#include "support/JackLoopback.h"
#include "support/PrivateSharedMemory.h"
#include "support/ScopedEnvironment.h"
#include "support/SpawnedProcess.h"
#include "support/StandInJackHelper.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// One run of the app's JACK helper, as the app starts it: it holds nothing of the app's but its own
// ends, a file-size limit ends it without a core file, and helpers left on a server that does not
// end are ended within a moment of being asked to leave, however many there are.
namespace helperrun
{
constexpr int helperWaitMs = 10000; // many times what a helper takes to start or end

bool waitUntil (int boundMs, const std::function<bool()>& condition)
{
    for (int waited = 0; waited < boundMs && ! condition(); waited += 10)
        juce::Thread::sleep (10);
    return condition();
}

// What each descriptor of a process refers to ("socket:[N]", "pipe:[N]", a path), by number.
std::map<int, std::string> descriptorsOf (const std::string& process)
{
    std::map<int, std::string> held;
    std::error_code error;
    for (std::filesystem::directory_iterator entry ("/proc/" + process + "/fd", error), end; ! error && entry != end;
         entry.increment (error))
    {
        std::error_code unreadable;
        const auto target = std::filesystem::read_symlink (entry->path(), unreadable);
        if (! unreadable)
            held[std::stoi (entry->path().filename().string())] = target.string();
    }
    return held;
}

bool isSocketOrPipe (const std::string& target)
{
    return target.rfind ("socket:[", 0) == 0 || target.rfind ("pipe:[", 0) == 0;
}

// The test's server stopped (as a hung one), let run again however the test ends.
struct ServerHeld
{
    explicit ServerHeld (pid_t serverToStop) : server (serverToStop) { stopped = ::kill (server, SIGSTOP) == 0; }
    ~ServerHeld() { ::kill (server, SIGCONT); }
    pid_t server;
    bool stopped = false;
};
} // namespace helperrun

// The helper holds descriptors 0 to 2 and its own ends only: no socket or pipe its owner holds,
// such as those left open without close-on-exec by the framework (its message queue) or by what
// started the app, nor the owner's end of its input (with it the helper would hold both ends, and
// the close that asks it to leave would never reach it). Nor does another program its owner starts
// as the framework starts its own, closing nothing: the owner's end of the helper's input is not
// for it either. The helper waits on a stopped server, so that it stays to be looked at.
TEST (JackHelperRun, TheHelperHoldsNoDescriptorOfItsOwnersButItsOwnEnds)
{
    using namespace helperrun;
    testsupport::JackServer server;
    if (! server.startForCase())
        return;
    const testsupport::ScopedEnvironment chosen ("JACK_DEFAULT_SERVER", server.getName());
    const juce::ScopedJuceInitialiser_GUI framework; // its message queue's socket pair
    int leftOpen[2];
    ASSERT_EQ (::pipe (leftOpen), 0);
    const auto before = descriptorsOf ("self");

    const ServerHeld hung (server.getProcessId());
    ASSERT_TRUE (hung.stopped);
    JackHelperRun helper ({ "list", "quarvo-helper", "Hovrin Tarmel" });
    ASSERT_TRUE (helper.started());

    std::set<std::string> ownersSocketsAndPipes, ownersEndsOfTheHelpers;
    for (const auto& [fd, target] : descriptorsOf ("self"))
    {
        if (isSocketOrPipe (target))
            ownersSocketsAndPipes.insert (target);
        if (target.rfind ("socket:[", 0) == 0 && before.count (fd) == 0)
            ownersEndsOfTheHelpers.insert (target);
    }
    ASSERT_EQ (ownersEndsOfTheHelpers.size(), 1u) << "the owner's end of the helper's input is not to be found";

    // What it holds once it runs the helper's program, which it then does until it is ended.
    const auto process = std::to_string (helper.processId());
    const auto helperProgram = std::filesystem::canonical (QUARVO_JACK_HELPER_PATH);
    std::error_code error;
    ASSERT_TRUE (waitUntil (helperWaitMs, [&] { return std::filesystem::read_symlink ("/proc/" + process + "/exe", error) == helperProgram; }))
        << "the helper did not start within " << helperWaitMs / 1000 << " s";
    const auto held = descriptorsOf (process);
    for (const auto& [fd, target] : held)
        EXPECT_TRUE (fd <= STDERR_FILENO || ownersSocketsAndPipes.count (target) == 0)
            << "the helper holds its owner's " << target << " as descriptor " << fd;
    EXPECT_TRUE (held.count (STDIN_FILENO) == 1 && held.count (STDOUT_FILENO) == 1 && held.count (STDERR_FILENO) == 1);

    juce::ChildProcess other;
    ASSERT_TRUE (other.start (juce::StringArray { "sh", "-c", "readlink /proc/$$/fd/*" }));
    const auto othersHeld = juce::StringArray::fromLines (other.readAllProcessOutput());
    for (const auto& end : ownersEndsOfTheHelpers)
        EXPECT_FALSE (othersHeld.contains (juce::String (end))) << "another program of the owner's holds its end of the helper's input";

    ::close (leftOpen[0]);
    ::close (leftOpen[1]);
}

// Under a file-size limit too small for JACK's store, where there is none, the helper's first write
// past the limit ends it (SIGXFSZ, which the app looks for), without dumping a core file into the
// current folder, where core dumps are allowed.
TEST (JackHelperRun, AHelperEndedByAFileSizeLimitLeavesNoCoreFile)
{
    if (! testsupport::jackKeptPrivateForCase())
        return;
    rlimit core {};
    ASSERT_EQ (::getrlimit (RLIMIT_CORE, &core), 0);
    if (core.rlim_max == 0)
        GTEST_SKIP() << "core dumps are not allowed here (its hard limit is 0): nothing to leave";
    // Inherited by the helper: as a user who allows core dumps would start the app.
    struct CoreAllowed
    {
        explicit CoreAllowed (rlimit kept) : before (kept)
        {
            rlimit allowed = before;
            allowed.rlim_cur = allowed.rlim_max;
            ::setrlimit (RLIMIT_CORE, &allowed);
        }
        ~CoreAllowed() { ::setrlimit (RLIMIT_CORE, &before); }
        const rlimit before;
    } allowed (core);

    const auto store = JackUserStore::defaultFolder();
    testsupport::removeFolderTree (store);
    const testsupport::ScopedTempFolder current;
    testsupport::SpawnedProcess helper;
    helper.setWorkingFolder (current.get());
    ASSERT_TRUE (helper.start ({ QUARVO_JACK_HELPER_PATH, "list", "quarvo-helper", "Hovrin Tarmel" }, {},
                               testsupport::SpawnedProcess::Lifetime::ownsItself, 0));
    ASSERT_TRUE (helper.waitForExit (helperrun::helperWaitMs)) << "the helper under the limit did not end";
    // Its cut-short store would hold every later JACK program of this test process.
    testsupport::removeFolderTree (store);

    EXPECT_EQ (helper.getEndingSignal(), SIGXFSZ) << helper.readOutput();
    EXPECT_FALSE (helper.dumpedCore());
    EXPECT_EQ (current.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << "left in its current folder: " << current.get().findChildFiles (juce::File::findFiles, false).getFirst().getFileName();
}

// Helpers left on a server that does not answer are ended one after another, as their owners go:
// those asked to leave once they had joined each wait on the server to let them go, and those
// still joining wait on it for good (here stand-ins that never end). Asked to leave together, they
// are all ended within a moment of that, the others at once; a moment each would add up, and the
// app's quit is ended by a watchdog 3 s after it began.
TEST (JackHelperRun, HelpersThatDoNotEndAreAllEndedWithinAMomentOfTheirAsk)
{
    const testsupport::StandInJackHelper stuck ("if [ \"$1\" = probe ]; then echo joined; echo cycles 1; fi; exec sleep 120");
    constexpr int eachKind = 4;
    std::vector<std::unique_ptr<JackGraphProbe>> probes;
    std::vector<std::unique_ptr<JackServerLook>> looks;
    for (int i = 0; i < eachKind; ++i)
    {
        probes.push_back (std::make_unique<JackGraphProbe> ("quarvo-probe"));
        looks.push_back (std::make_unique<JackServerLook> ("quarvo-look", "Hovrin Tarmel"));
    }
    for (const auto& probe : probes)
        ASSERT_TRUE (helperrun::waitUntil (helperrun::helperWaitMs, [&] { return probe->cyclesCounted() == 1; }));

    for (const auto& probe : probes)
        probe->finish();
    const auto askedAt = std::chrono::steady_clock::now();
    probes.clear();
    looks.clear();
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - askedAt).count();
    // Promised: one moment in all. A few times that, and far from a moment each.
    constexpr double boundSeconds = 3.0 * JackHelperRun::leavingMomentMs / 1000.0;
    EXPECT_LT (seconds, boundSeconds) << 2 * eachKind << " helpers that did not end took " << seconds << " s to be ended";
    EXPECT_EQ (testsupport::childRunning (::getpid(), "sleep"), 0) << "a helper was left";
}
