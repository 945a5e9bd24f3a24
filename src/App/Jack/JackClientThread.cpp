#include "App/Jack/JackClientThread.h"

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
} // namespace

JackClientThread::JackClientThread()
    : wakeDescriptor (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    thread = std::thread ([this] { run(); });
}

JackClientThread::~JackClientThread()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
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
    const auto outcome = std::make_shared<Outcome>();

    post ([this, outcome, call = std::move (call), whenLate = std::move (whenLate)]
          {
              call();
              bool late = false;
              {
                  const std::lock_guard<std::mutex> lock (outcome->mutex);
                  late = outcome->isLate;
                  outcome->hasReturned = true;
              }
              outcome->returned.notify_all();
              if (late)
                  --lateCallsRunning;
              if (late && whenLate != nullptr)
                  whenLate();
          });

    std::unique_lock<std::mutex> lock (outcome->mutex);
    const auto bound = std::chrono::milliseconds (waitsForCalls ? boundMs : 0);
    if (outcome->returned.wait_for (lock, bound, [&outcome] { return outcome->hasReturned; }))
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
            check = again == CheckAgain::never ? checks.erase (check) : std::next (check);
        }

        if (! batch.empty())
            continue;

        pollfd woken { wakeDescriptor, POLLIN, 0 };
        if (::poll (&woken, 1, checkSoon ? checkIntervalMs : -1) > 0)
        {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read (wakeDescriptor, &count, sizeof (count));
        }
    }
}
