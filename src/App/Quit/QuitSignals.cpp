#include "App/Quit/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Set before the handlers are installed and cleared after they are removed.
volatile sig_atomic_t signalWriteEnd = -1;

void writeToPipe (int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a pending request.
    [[maybe_unused]] const auto written = ::write (signalWriteEnd, &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequested) : onQuit (std::move (onQuitRequested))
{
    int ends[2] = { -1, -1 };
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        jassertfalse; // no pipe: the signals keep their default action
        return;
    }
    readEnd = ends[0];
    signalWriteEnd = ends[1];

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd)
    {
        char bytes[16];
        while (::read (fd, bytes, sizeof (bytes)) > 0)
        {
        }
        onQuit();
    });

    for (size_t i = 0; i < handledSignals.size(); ++i)
    {
        ::sigaction (handledSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler == SIG_IGN)
            continue;

        struct sigaction action {};
        action.sa_handler = writeToPipe;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        installed[i] = ::sigaction (handledSignals[i], &action, nullptr) == 0;
    }
}

QuitSignals::~QuitSignals()
{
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
