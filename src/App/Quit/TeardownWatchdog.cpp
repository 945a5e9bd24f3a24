/*
 * The constructor builds both lines and starts a thread that waits up to bound on the condition
 * variable. The destructor sets hasReturned under the mutex, notifies, and joins. If the wait
 * times out first, endTheProcess picks a line by the status and ends through _Exit, which runs no
 * destructors or atexit handlers.
 */
#include "App/Quit/TeardownWatchdog.h"

#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace
{
std::string watchdogLine (const juce::String& appName, bool sessionSaved)
{
    const auto line = appName + ": the audio device did not let go within " + juce::String ((int) TeardownWatchdog::bound.count())
                      + " s (a JACK server that does not answer?); "
                      + (sessionSaved ? "the session is saved, and the app ends without waiting for it."
                                      : "the session could not be saved (said above), and the app ends without waiting for it.")
                      + "\n";
    return line.toStdString();
}

// Waits at most a moment for the standard error to take the line: a pipe nobody reads would
// otherwise hold the process for good.
void writeToStandardError (const std::string& line)
{
    pollfd standardError { STDERR_FILENO, POLLOUT, 0 };
    // One poll of at most 1000 ms, then a single write call.
    if (::poll (&standardError, 1, 1000) == 1 && (standardError.revents & POLLOUT) != 0)
    {
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, line.data(), line.size());
    }
}
} // namespace

TeardownWatchdog::TeardownWatchdog (const juce::String& appName, const std::atomic<int>& exitStatus)
    : status (exitStatus), lineWhenSaved (watchdogLine (appName, true)), lineWhenNotSaved (watchdogLine (appName, false)),
      thread ([this]
      {
          std::unique_lock lock (mutex);
          // The predicate also covers a destructor that runs before this wait begins: hasReturned
          // is already true, so the wait returns at once.
          if (! returned.wait_for (lock, bound, [this] { return hasReturned; }))
              endTheProcess();
      })
{
}

TeardownWatchdog::~TeardownWatchdog()
{
    {
        const std::lock_guard lock (mutex);
        hasReturned = true;
    }
    returned.notify_one();
    thread.join();
}

void TeardownWatchdog::endTheProcess() const
{
    const int exitStatus = status.load();
    // A status of 0 picks the saved line; any other value picks the other.
    writeToStandardError (exitStatus == 0 ? lineWhenSaved : lineWhenNotSaved);
    std::_Exit (exitStatus);
}
