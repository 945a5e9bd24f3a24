/*
 * Turns each handled signal into one byte on a non-blocking pipe: writeToPipe writes to
 * signalWriteEnd, and the message loop's callback on readEnd drains the pipe and calls onQuit.
 * Until startIsOver, a watcher thread polls the same readEnd beside a second, blocking pipe and
 * only calls onQuitDuringStart when a request comes first. The destructor joins that thread first,
 * then restores the replaced actions before it closes the write end, so no handler writes to a
 * closed descriptor.
 */
#include "App/Quit/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
// Set before the handlers are installed and cleared after they are removed.
volatile sig_atomic_t signalWriteEnd = -1;

void writeToPipe (int)
{
    // write may change errno, and the code the signal interrupted may be about to read it.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a pending request.
    [[maybe_unused]] const auto written = ::write (signalWriteEnd, &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequested, std::function<void()> onQuitDuringStart)
    : onQuit (std::move (onQuitRequested))
{
    int ends[2] = { -1, -1 };
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        jassertfalse; // no pipe: the signals keep their default action
        return;
    }
    readEnd = ends[0];
    // A global, because the handler gets no object to read it from.
    signalWriteEnd = ends[1];

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd)
    {
        char bytes[16];
        // Reads until the non-blocking pipe is empty, so several signals before one wakeup give a
        // single onQuit call.
        while (::read (fd, bytes, sizeof (bytes)) > 0)
        {
        }
        onQuit();
    });

    for (size_t i = 0; i < handledSignals.size(); ++i)
    {
        ::sigaction (handledSignals[i], nullptr, &previousActions[i]);
        // installed[i] stays false here, so the destructor leaves this signal's action alone.
        if (previousActions[i].sa_handler == SIG_IGN)
            continue;

        struct sigaction action {};
        action.sa_handler = writeToPipe;
        sigemptyset (&action.sa_mask);
        // SA_RESTART lets system calls that the signal interrupts elsewhere resume instead of
        // failing with EINTR.
        action.sa_flags = SA_RESTART;
        installed[i] = ::sigaction (handledSignals[i], &action, nullptr) == 0;
    }

    int startOver[2] = { -1, -1 };
    // With no watcher thread, startIsOver returns at once because startWatcher is not joinable.
    if (onQuitDuringStart == nullptr || ::pipe2 (startOver, O_CLOEXEC) != 0)
        return;
    startOverWriteEnd = startOver[1];
    // Only looks: what is in the pipe stays for the message loop.
    startWatcher = std::thread ([requests = readEnd, over = startOver[0], onQuitDuringStart]
    {
        pollfd fds[2] { { requests, POLLIN, 0 }, { over, POLLIN, 0 } };
        // The handler's own signal can interrupt poll; poll is retried until it reports something.
        while (::poll (fds, 2, -1) < 0 && errno == EINTR)
        {
        }
        // When both pipes are ready, the start-over byte wins and the message loop takes the
        // request.
        if ((fds[1].revents & POLLIN) == 0 && (fds[0].revents & POLLIN) != 0)
            onQuitDuringStart();
        ::close (over);
    });
}

void QuitSignals::startIsOver()
{
    // A second call, such as the destructor's after an explicit one, does nothing once the thread
    // is joined.
    if (! startWatcher.joinable())
        return;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (startOverWriteEnd, &byte, 1);
    startWatcher.join();
    ::close (startOverWriteEnd);
    startOverWriteEnd = -1;
}

QuitSignals::~QuitSignals()
{
    // The watcher polls readEnd, so it is joined before readEnd is closed.
    startIsOver();
    // A negative readEnd means pipe2 failed: no handler was installed and no callback registered.
    if (readEnd < 0)
        return;

    for (size_t i = 0; i < handledSignals.size(); ++i)
        if (installed[i])
            ::sigaction (handledSignals[i], &previousActions[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (signalWriteEnd);
    signalWriteEnd = -1;
    ::close (readEnd);
}
