#include "support/ThreadHold.h"

#include "support/CapturingLogger.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>

namespace testsupport
{
namespace
{
constexpr int holdSignal = SIGUSR2;

std::atomic<int> heldForMs { 0 };
std::atomic<bool> held { false };
std::atomic<bool> ended { false };

// Only what a signal handler may call.
void holdHere (int)
{
    const auto savedErrno = errno;
    held = true;
    const int ms = heldForMs;
    timespec rest { ms / 1000, (long) (ms % 1000) * 1000000L };

    while (::nanosleep (&rest, &rest) != 0 && errno == EINTR)
    {
    }

    ended = true;
    errno = savedErrno;
}

bool waitFor (const std::atomic<bool>& flag, int boundMs)
{
    for (int waited = 0; waited < boundMs && ! flag; waited += 5)
        juce::Thread::sleep (5);

    return flag;
}
} // namespace

::testing::AssertionResult dropWhileThreadIsHeld (juce::Thread& thread, int holdMs, const std::function<void()>& dropOwner)
{
    held = false;
    ended = false;
    heldForMs = holdMs;

    struct sigaction action {};
    action.sa_handler = holdHere;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);
    ::sigaction (holdSignal, &action, nullptr);

    if (! thread.isThreadRunning() || ::pthread_kill ((pthread_t) thread.getThreadId(), holdSignal) != 0)
        return ::testing::AssertionFailure() << "the thread could not be held";

    // ThreadSanitizer runs a thread's signal handler only once the call it waits in returns: a
    // thread asleep until notified is woken, and goes back to sleep after the hold.
    thread.notify();
    if (! waitFor (held, 60000))
        return ::testing::AssertionFailure() << "the thread could not be held";

    CapturingLogger log;
    dropOwner();

    // A thread killed in the hold never ends it.
    if (log.messages.joinIntoString ("\n").contains ("killing thread"))
        return ::testing::AssertionFailure() << "the thread was killed: " << log.messages.joinIntoString ("\n");

    if (! ended)
    {
        waitFor (ended, holdMs + 60000); // no hold outlives the test
        return ::testing::AssertionFailure() << "the owner went before its thread had ended";
    }

    return ::testing::AssertionSuccess();
}
} // namespace testsupport
