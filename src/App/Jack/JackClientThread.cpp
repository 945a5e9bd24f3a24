/*
 * Runs every JACK-library call on one worker thread. post queues a call under the mutex and writes
 * the eventfd so the thread's poll returns; run swaps out the whole queue, runs it, then runs each
 * kept check, and sleeps on the eventfd, waking every 10 ms while some check answers soon.
 * callAndWait posts a wrapper and waits for it in short steps; a wait that overruns marks the call
 * late and counts it in lateCallsRunning, and the wrapper runs whenLate on the thread once the
 * call returns.
 */
#include "App/Jack/JackClientThread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace
{
// How often a check that asks for it runs again.
constexpr int checkIntervalMs = 10;
// How often a wait for a call looks whether the app is asked to quit.
constexpr auto quitLookInterval = std::chrono::milliseconds (20);
} // namespace

bool JackClientThread::quitAsked() const noexcept
{
    // A zero timeout, so this never blocks; the descriptor is not read here, so once readable it
    // stays so for later looks.
    const int descriptor = quitDescriptor;
    if (descriptor < 0)
        return false;
    pollfd readable { descriptor, POLLIN, 0 };
    return ::poll (&readable, 1, 0) > 0 && (readable.revents & POLLIN) != 0;
}

// The eventfd counter adds up writes, so several wakes before the thread reads come out as one
// read.
JackClientThread::JackClientThread()
    : wakeDescriptor (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    thread = std::thread ([this] { run(); });
}

JackClientThread::~JackClientThread()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Set under the lock, so run sees it together with the queue: calls queued before it still
        // run, since run returns only on an empty batch.
        ending = true;
    }
    wake();
    thread.join();
    if (wakeDescriptor >= 0)
        ::close (wakeDescriptor);
}

void JackClientThread::wake() const
{
    const std::uint64_t one = 1;
    // The result is ignored: with EFD_NONBLOCK a write that would overflow the counter fails at
    // once instead of blocking, and the counter is then nonzero anyway, so the thread still wakes.
    [[maybe_unused]] const auto written = ::write (wakeDescriptor, &one, sizeof (one));
}

void JackClientThread::post (std::function<void()> call)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.push_back (std::move (call));
    }
    wake();
}

void JackClientThread::keepChecking (std::function<CheckAgain()> check)
{
    // The check is added on the thread itself, because checks belongs to the thread and is not
    // locked.
    post ([this, check = std::move (check)]() mutable { checks.push_back (std::move (check)); });
}

bool JackClientThread::callAndWait (std::function<void()> call, std::function<void()> whenLate, int boundMs)
{
    struct Outcome
    {
        std::mutex mutex;
        std::condition_variable returned;
        bool hasReturned = false, isLate = false;
    };
    // Shared, so the wrapper can still reach it after a late wait has returned.
    const auto outcome = std::make_shared<Outcome>();

    post ([this, outcome, call = std::move (call), whenLate = std::move (whenLate)]
          {
              call();
              bool late = false;
              {
                  // isLate is read and hasReturned set under the waiter's lock, so either the
                  // waiter sees the return or it has already marked the call late before this
                  // runs.
                  const std::lock_guard<std::mutex> lock (outcome->mutex);
                  late = outcome->isLate;
                  outcome->hasReturned = true;
              }
              outcome->returned.notify_all();
              // Only calls the waiter counted late are uncounted here, pairing with the increment
              // below.
              if (late)
                  --lateCallsRunning;
              if (late && whenLate != nullptr)
                  whenLate();
          });

    std::unique_lock<std::mutex> lock (outcome->mutex);
    // In short steps, each looking whether the app is asked to quit meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (boundMs);
    while (! outcome->hasReturned)
    {
        if (quitAsked())
            stopWaitingForCalls();
        const auto now = std::chrono::steady_clock::now();
        if (! waitsForCalls || now >= until)
            break;
        outcome->returned.wait_for (lock, std::min<std::chrono::steady_clock::duration> (until - now, quitLookInterval));
    }
    if (outcome->hasReturned)
        return true;
    // Under the lock, before the call can see it is late.
    outcome->isLate = true;
    ++lateCallsRunning;
    return false;
}

void JackClientThread::run()
{
    for (;;)
    {
        std::deque<std::function<void()>> batch;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // The whole queue is taken at once; calls posted while the batch runs wait for the
            // next round.
            batch.swap (calls);
            if (batch.empty() && ending)
                return;
        }

        for (auto& call : batch)
            call();

        bool checkSoon = false;
        for (auto check = checks.begin(); check != checks.end();)
        {
            const auto again = (*check)();
            checkSoon = checkSoon || again == CheckAgain::soon;
            // never drops the check; whenWoken and soon keep it.
            check = again == CheckAgain::never ? checks.erase (check) : std::next (check);
        }

        // After a batch, round again without sleeping, since more calls may have come meanwhile.
        if (! batch.empty())
            continue;

        pollfd woken { wakeDescriptor, POLLIN, 0 };
        // -1 sleeps until woken; a check asking for soon caps the sleep at 10 ms.
        if (::poll (&woken, 1, checkSoon ? checkIntervalMs : -1) > 0)
        {
            std::uint64_t count = 0;
            // Reading resets the counter, so the next poll sleeps again.
            [[maybe_unused]] const auto read = ::read (wakeDescriptor, &count, sizeof (count));
        }
    }
}
