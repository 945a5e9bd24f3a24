#include "App/Quit/TeardownWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// The watchdog ends a process whose shutdown does not return, with the exit status the app holds
// when the bound has passed (that of its last save) and one line that tells whether the session
// is saved; a main thread stuck writing to the standard error (a pipe nobody reads, which holds
// stdio's lock) does not hold it. Each case runs in a process of its own, which the watchdog ends.
namespace
{
// The standard error as a pipe that nobody reads, already full: the next write blocks for good.
void makeTheStandardErrorAFullPipe()
{
    int ends[2];
    ASSERT_EQ (::pipe2 (ends, O_NONBLOCK), 0);
    const std::string chunk (4096, 'x');
    while (::write (ends[1], chunk.data(), chunk.size()) > 0)
    {
    }
    ASSERT_EQ (::fcntl (ends[1], F_SETFL, 0), 0);
    ASSERT_EQ (::dup2 (ends[1], STDERR_FILENO), STDERR_FILENO);
}

// The watchdog's bound, the moment its line may wait on the standard error, and room for a loaded
// machine: past it, the case's process ends itself, saying so on the standard error it began with,
// rather than hold the death test for good.
constexpr unsigned int secondsToBeEndedAtMost = 3 * ((unsigned int) TeardownWatchdog::bound.count() + 1);
constexpr int statusWhenNotEnded = 111;
int standardErrorAtStart = -1;
char notEndedLine[128];
size_t notEndedLineLength = 0;

// Only what a signal handler may call.
void sayNotEndedAndExit (int)
{
    [[maybe_unused]] const auto written = ::write (standardErrorAtStart, notEndedLine, notEndedLineLength);
    ::_exit (statusWhenNotEnded);
}

void endThisProcessPastTheBound()
{
    standardErrorAtStart = ::dup (STDERR_FILENO);
    std::snprintf (notEndedLine, sizeof (notEndedLine), "the watchdog had not ended the process %u s after it was armed\n",
                   secondsToBeEndedAtMost);
    notEndedLineLength = std::strlen (notEndedLine);
    struct sigaction action {};
    action.sa_handler = sayNotEndedAndExit;
    ::sigaction (SIGALRM, &action, nullptr);
    ::alarm (secondsToBeEndedAtMost);
}

[[noreturn]] void shutdownThatNeverReturns (int statusAtArming, int statusAfterLastSave, bool stuckOnStandardError)
{
    endThisProcessPastTheBound();
    std::atomic<int> status { statusAtArming };
    TeardownWatchdog watchdog ("Hovrin Tarmel", status);
    status = statusAfterLastSave;
    if (stuckOnStandardError)
    {
        makeTheStandardErrorAFullPipe();
        std::fprintf (stderr, "a line the standard error never takes\n");
    }
    for (;;)
        ::pause();
}
} // namespace

TEST (TeardownWatchdog, EndsAShutdownThatDoesNotReturnWithTheStatusOfTheLastSaveAndATrueLine)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const std::string heldFor = "Hovrin Tarmel: the audio device did not let go within 3 s \\(a JACK server that does not answer\\?\\); ";

    EXPECT_EXIT (shutdownThatNeverReturns (0, 0, false), ::testing::ExitedWithCode (0),
                 heldFor + "the session is saved, and the app ends without waiting for it\\.");
    // The second save failed after the watchdog was armed.
    EXPECT_EXIT (shutdownThatNeverReturns (0, 1, false), ::testing::ExitedWithCode (1),
                 heldFor + "the session could not be saved \\(said above\\), and the app ends without waiting for it\\.");
    EXPECT_EXIT (shutdownThatNeverReturns (1, 1, true), ::testing::ExitedWithCode (1), "");
}

TEST (TeardownWatchdog, LetsAShutdownThatReturnsGoOn)
{
    std::atomic<int> status { 0 };
    {
        TeardownWatchdog watchdog ("Hovrin Tarmel", status);
    }
    SUCCEED() << "the process is still here";
}
