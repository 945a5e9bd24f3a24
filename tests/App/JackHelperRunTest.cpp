#include "App/Jack/JackHelperRun.h"
#include "App/Jack/JackGraphProbe.h"
#include "App/Jack/JackServerLook.h"
#include "App/Jack/JackUserStore.h"

#include "support/FileTestHelpers.h"
#include "support/JackLoopback.h"
#include "support/PrivateSharedMemory.h"
#include "support/ScopedEnvironment.h"
#include "support/ServerStopped.h"
#include "support/SpawnedProcess.h"
#include "support/StandInJackHelper.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// One run of the app's JACK helper, as the app starts it: it holds nothing of the app's but its own
// ends, it ends with an owner that is killed, a file-size limit ends it without a core file, and
// helpers left on a server that does not end are ended within a moment of being asked to leave,
// however many there are.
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

// Whether a process holds a socket above its standard descriptors (a JACK client's connection to
// its server).
bool holdsSocketAboveStandardStreams (const std::string& process)
{
    for (const auto& [fd, target] : descriptorsOf (process))
        if (fd > STDERR_FILENO && target.rfind ("socket:[", 0) == 0)
            return true;
    return false;
}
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

    const testsupport::ServerStopped hung (server.getProcessId());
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
    ASSERT_TRUE (other.waitForProcessToFinish (helperWaitMs)) << "the other program did not end within " << helperWaitMs / 1000 << " s";
    const auto othersHeld = juce::StringArray::fromLines (other.readAllProcessOutput());
    for (const auto& end : ownersEndsOfTheHelpers)
        EXPECT_FALSE (othersHeld.contains (juce::String (end))) << "another program of the owner's holds its end of the helper's input";

    ::close (leftOpen[0]);
    ::close (leftOpen[1]);
}

// A helper waits on a server that does not answer for as long as the server does not: an owner
// killed meanwhile (SIGKILL, which leaves it no last word) takes it along within a moment, instead
// of leaving it on the server for good. The owner is a child of the test's, killed once its
// helper waits on the stopped server.
TEST (JackHelperRun, AHelperOnAHungServerEndsWithItsKilledOwner)
{
    using namespace helperrun;
    testsupport::JackServer server;
    if (! server.startForCase())
        return;
    const testsupport::ScopedEnvironment chosen ("JACK_DEFAULT_SERVER", server.getName());
    const testsupport::ServerStopped hung (server.getProcessId());
    ASSERT_TRUE (hung.stopped);
    const testsupport::ScopedTempFolder folder;
    const auto report = folder / "helper";

    // The owner is this process as it is here, forked: the "threadsafe" style would run the test
    // afresh in the child, with a server of its own left stopped.
    GTEST_FLAG_SET (death_test_style, "fast");
    EXPECT_EXIT (
        {
            JackHelperRun helper ({ "list", "quarvo-helper", "Hovrin Tarmel" });
            const auto process = std::to_string (helper.processId());
            if (! helper.started() || ! waitUntil (helperWaitMs, [&] { return holdsSocketAboveStandardStreams (process); }))
            {
                report.replaceWithText ("the helper did not reach the server within " + juce::String (helperWaitMs / 1000) + " s");
                std::_Exit (1);
            }
            report.replaceWithText (process);
            ::raise (SIGKILL);
        },
        testing::KilledBySignal (SIGKILL), "");

    const auto said = report.loadFileAsString();
    ASSERT_TRUE (said.isNotEmpty() && said.containsOnly ("0123456789")) << said;
    const auto helper = (pid_t) said.getIntValue();
    // The system ends it as its owner goes: a few seconds leave room for a loaded machine.
    constexpr int endedWithinMs = 3000;
    const bool ended = waitUntil (endedWithinMs, [&] { return testsupport::processHasEnded (helper); });
    if (! ended)
        ::kill (helper, SIGKILL);
    EXPECT_TRUE (ended) << "the helper still waited on the stopped server " << endedWithinMs / 1000
                        << " s after its owner was killed";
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
// still joining wait on it for good (here stand-ins that end on nothing but SIGKILL, as a helper
// stopped or caught in the system would). Asked to leave together, they are all ended within a
// moment of that, the others at once; a moment each would add up, and the app's quit is ended by
// a watchdog 3 s after it began. They are ended on a thread of the test's, so that helpers never
// ended fail the test at its bound instead of holding it.
TEST (JackHelperRun, HelpersThatDoNotEndAreAllEndedWithinAMomentOfTheirAsk)
{
    using namespace helperrun;
    const testsupport::ScopedTempFolder folder;
    const auto started = folder / "started";
    const testsupport::StandInJackHelper stuck ("trap '' HUP INT QUIT TERM; echo $$ >> '" + started.getFullPathName()
                                                + "'; if [ \"$1\" = probe ]; then echo joined; echo cycles 1; fi; exec sleep 120");
    constexpr int eachKind = 4;
    std::vector<std::unique_ptr<JackGraphProbe>> probes;
    std::vector<std::unique_ptr<JackServerLook>> looks;
    for (int i = 0; i < eachKind; ++i)
    {
        probes.push_back (std::make_unique<JackGraphProbe> ("quarvo-probe"));
        looks.push_back (std::make_unique<JackServerLook> ("quarvo-look", "Hovrin Tarmel"));
    }
    const auto helpers = [&] { return juce::StringArray::fromLines (started.loadFileAsString().trim()); };
    ASSERT_TRUE (waitUntil (helperWaitMs, [&] { return helpers().size() == 2 * eachKind; }))
        << helpers().size() << " of " << 2 * eachKind << " helpers started within " << helperWaitMs / 1000 << " s";
    for (const auto& probe : probes)
        ASSERT_TRUE (waitUntil (helperWaitMs, [&] { return probe->cyclesCounted() == 1; }))
            << "a probe's helper was not heard within " << helperWaitMs / 1000 << " s";

    for (const auto& probe : probes)
        probe->finish();
    const auto askedAt = std::chrono::steady_clock::now();
    auto ending = std::async (std::launch::async, [&] { probes.clear(); looks.clear(); });
    // Promised: one moment in all. A few times that, and far from a moment each.
    constexpr auto bound = std::chrono::milliseconds (3 * JackHelperRun::leavingMomentMs);
    const bool endedInTime = ending.wait_for (bound) == std::future_status::ready;
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - askedAt).count();
    EXPECT_TRUE (endedInTime) << 2 * eachKind << " helpers that did not end were not all ended " << seconds
                              << " s after their ask (a moment of " << JackHelperRun::leavingMomentMs << " ms is promised)";

    // Those still running are ended here, so that the thread waiting on them returns.
    const auto stillRunning = [&]
    {
        juce::StringArray running;
        for (const auto& helper : helpers())
            if (! testsupport::processHasEnded ((pid_t) helper.getIntValue()))
                running.add (helper);
        return running;
    };
    if (! endedInTime)
        for (const auto& helper : stillRunning())
            ::kill ((pid_t) helper.getIntValue(), SIGKILL);
    ASSERT_EQ (ending.wait_for (std::chrono::milliseconds (helperWaitMs)), std::future_status::ready)
        << "helpers killed by the test were still not ended " << helperWaitMs / 1000 << " s later";
    EXPECT_EQ (stillRunning().joinIntoString (" "), "") << "helpers left running (process ids)";
}
