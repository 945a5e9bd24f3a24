#include "support/FileTestHelpers.h"
#include "support/JackLoopback.h"
#include "support/PrivateSharedMemory.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>

// The JACK test harness itself: what a case sees when the server does not start, that the server
// ends with a case that ends without stopping it, and that the wait for the other side's sound
// ends with the recording.
namespace
{
using testsupport::ScopedEnvironment;

// The state of a process as /proc tells it ('R', 'S', 'Z', ...), or 0 once it is gone.
char processState (pid_t pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return stat.isEmpty() ? 0 : stat.fromLastOccurrenceOf (")", false, false).trimStart()[0];
}
} // namespace

// A server that cannot start skips the case by hand, and fails it, with the server's own words,
// where the test command says JACK is required.
TEST (JackServer, ThatDoesNotStartSkipsOrFailsTheCaseAsTold)
{
    if (! testsupport::jackKeptPrivateForCase()) // the harness starts no server without it
        return;

    // A jackd that ends at once, saying why, found first in PATH.
    testsupport::ScopedTempFolder folder;
    const auto fakeServer = folder / "jackd";
    ASSERT_TRUE (fakeServer.replaceWithText ("#!/bin/sh\necho 'no audio here, says the server' >&2\nexit 1\n", false,
                                             false, "\n"));
    ASSERT_TRUE (fakeServer.setExecutePermission (true));
    const ScopedEnvironment path ("PATH", folder.get().getFullPathName() + ":" + juce::String (std::getenv ("PATH")));

    struct Case
    {
        std::optional<juce::String> required;
        testing::TestPartResult::Type outcome;
    };
    for (const auto& c : { Case { "1", testing::TestPartResult::kNonFatalFailure },
                           Case { std::nullopt, testing::TestPartResult::kSkip },
                           Case { "0", testing::TestPartResult::kSkip } })
    {
        SCOPED_TRACE ("QUARVO_REQUIRE_JACK=" + c.required.value_or ("(unset)").toStdString());
        const ScopedEnvironment required ("QUARVO_REQUIRE_JACK", c.required);

        testing::TestPartResultArray results;
        bool started = true;
        {
            testing::ScopedFakeTestPartResultReporter reporter (
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            testsupport::JackServer server;
            started = server.startForCase();
        }

        EXPECT_FALSE (started);
        ASSERT_EQ (results.size(), 1);
        EXPECT_EQ (results.GetTestPartResult (0).type(), c.outcome);
        const juce::String message (results.GetTestPartResult (0).message());
        EXPECT_TRUE (message.contains ("no audio here, says the server")) << message;
    }
}

// The server ends with the case that started it, even when that case aborts, and ends as on a
// stop: killed, it would keep its place in the machine's JACK registry for good.
TEST (JackServer, EndsWithACaseThatAborts)
{
    testsupport::ScopedTempFolder folder;
    const auto report = folder / "server";

    EXPECT_EXIT (
        {
            testsupport::JackServer server;
            juce::String whyNot;
            const bool started = server.start (whyNot);
            report.replaceWithText (juce::String (server.getProcessId()) + "\n" + server.getOutputFile().getFullPathName()
                                    + "\n" + (started ? "started" : whyNot));
            std::abort();
        },
        testing::KilledBySignal (SIGABRT), "");

    const auto lines = juce::StringArray::fromLines (report.loadFileAsString());
    const auto pid = (pid_t) lines[0].getIntValue();
    const juce::File output (lines[1]);
    if (lines[2] != "started")
    {
        testsupport::JackServer::reportNotStarted (lines.joinIntoString ("\n", 2));
        return;
    }

    // Gone, or dead and waiting for the system to reap it.
    bool ended = false;
    for (int waited = 0; waited < 60000 && ! ended; waited += 50)
    {
        const char state = processState (pid);
        ended = state == 0 || state == 'Z';
        if (! ended)
            juce::Thread::sleep (50);
    }
    EXPECT_TRUE (ended) << "jackd (process " << pid << ") outlived the case that started it";
    if (! ended)
        ::kill (pid, SIGTERM);
    EXPECT_TRUE (output.loadFileAsString().contains ("caught signal 15")) << "jackd did not end as on a stop; it said:\n"
                                                                           << output.loadFileAsString();
    output.deleteFile();
}

// The other side's sound is awaited only as far as the recording goes, and a wait that ends
// without it says so.
TEST (JackLoopback, WaitForSoundEndsWithTheRecording)
{
    testsupport::JackServer server;
    if (! server.startForCase())
        return;

    struct Case
    {
        const char* what;
        float level;
        int blocksAfter;
        const char* failure; // nullptr: heard
    };
    const Case cases[] = {
        { "heard, with room after it", 0.5f, 4, nullptr },
        { "silent", 0.0f, 4, "the other side sent nothing back in" },
        { "heard, without room after it", 0.5f, 20, "the other side was first heard in block" },
    };

    constexpr int blocksToRecord = 8;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The client plays into its own inputs.
        const std::vector<float> signal ((size_t) testsupport::JackServer::period, c.level);
        testsupport::JackLoopback loop (signal, signal, blocksToRecord);
        juce::String whyNot;
        ASSERT_TRUE (loop.start (server.getName(), "quarvo-harness", whyNot)) << whyNot;
        for (const auto* channel : { "1", "2" })
            ASSERT_TRUE (loop.connect (juce::String ("quarvo-harness:out_") + channel,
                                       juce::String ("quarvo-harness:in_") + channel));

        const int heard = loop.waitForSound (c.blocksAfter, 60000, [] { return true; }, "the other side", whyNot);

        if (c.failure == nullptr)
        {
            EXPECT_GE (heard, 0) << whyNot;
            EXPECT_LE (heard + c.blocksAfter, loop.blocksRecorded());
        }
        else
        {
            EXPECT_EQ (heard, -1);
            EXPECT_TRUE (whyNot.contains (c.failure)) << whyNot;
        }
    }
}
