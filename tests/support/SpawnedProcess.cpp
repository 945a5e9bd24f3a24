#include "support/SpawnedProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{
SpawnedProcess::~SpawnedProcess()
{
    stop();
    finishReadingOutput();
}

bool SpawnedProcess::start (const juce::StringArray& requestedArguments, const juce::StringArray& extraEnvironment,
                            std::optional<rlim_t> fileSizeLimit)
{
    jassert (ended && ! requestedArguments.isEmpty());

    // The read end stays with the test, non-blocking for the last read after the end.
    int ends[2] = { -1, -1 };
    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return false;
    ::fcntl (ends[0], F_SETFL, O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, ends[1], STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaultActions;
    sigemptyset (&defaultActions);
    sigaddset (&defaultActions, SIGXFSZ);
    posix_spawnattr_setsigdefault (&attributes, &defaultActions);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

    // util-linux's prlimit sets the limit and then becomes the program: the process id stays.
    juce::StringArray arguments;
    if (fileSizeLimit.has_value())
        arguments.addArray ({ "prlimit", "--fsize=" + juce::String ((juce::uint64) *fileSizeLimit), "--" });
    arguments.addArray (requestedArguments);

    std::vector<std::string> argumentTexts, environmentTexts;
    for (const auto& argument : arguments)
        argumentTexts.push_back (argument.toStdString());

    for (const auto& entry : extraEnvironment)
        environmentTexts.push_back (entry.toStdString());
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const auto name = juce::String (*entry).upToFirstOccurrenceOf ("=", true, false);
        const bool replaced = std::any_of (extraEnvironment.begin(), extraEnvironment.end(),
                                           [&name] (const juce::String& extra) { return extra.startsWith (name); });
        if (! replaced)
            environmentTexts.emplace_back (*entry);
    }

    auto pointersTo = [] (std::vector<std::string>& texts)
    {
        std::vector<char*> pointers;
        for (auto& text : texts)
            pointers.push_back (text.data());
        pointers.push_back (nullptr);
        return pointers;
    };
    auto argv = pointersTo (argumentTexts);
    auto envp = pointersTo (environmentTexts);

    const int result = posix_spawnp (&id, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    ::close (ends[1]);

    ended = result != 0;
    if (ended)
    {
        id = 0;
        ::close (ends[0]);
        return false;
    }

    output.clear();
    outputReadEnd = ends[0];
    stopReading = false;
    outputReader = std::thread ([this] { readOutputUntilStopped(); });
    return true;
}

bool SpawnedProcess::isRunning()
{
    return ! waitForExit (0);
}

bool SpawnedProcess::waitForExit (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    while (! ended)
    {
        int status = 0;
        if (waitpid (id, &status, WNOHANG) == id)
        {
            noteStatus (status);
            break;
        }
        if (juce::Time::getMillisecondCounter() >= deadline)
            break;
        juce::Thread::sleep (10);
    }
    return ended;
}

void SpawnedProcess::noteStatus (int status)
{
    ended = true;
    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    endingSignal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    finishReadingOutput();
}

juce::String SpawnedProcess::readOutput() const
{
    const std::lock_guard<std::mutex> lock (outputLock);
    return juce::String::fromUTF8 (output.data(), (int) output.size());
}

// The reader thread: takes what arrives until the pipe closes or it is asked to stop.
void SpawnedProcess::readOutputUntilStopped()
{
    while (! stopReading)
    {
        pollfd ready { outputReadEnd, POLLIN, 0 };

        if (::poll (&ready, 1, 100) <= 0)
            continue;

        if (const auto count = takeOutput(); count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

// As read gives it: the bytes taken, 0 at the pipe's end, -1 with errno.
ssize_t SpawnedProcess::takeOutput()
{
    char bytes[4096];
    const auto count = ::read (outputReadEnd, bytes, sizeof (bytes));

    if (count > 0)
    {
        const std::lock_guard<std::mutex> lock (outputLock);
        output.append (bytes, (size_t) count);
    }

    return count;
}

// Once the program has ended everything it wrote is in the pipe: the reader is asked to stop
// and waited for, and what it left is taken without waiting.
void SpawnedProcess::finishReadingOutput()
{
    if (! outputReader.joinable())
        return;

    stopReading = true;
    outputReader.join();

    while (takeOutput() > 0)
    {
    }

    ::close (outputReadEnd);
    outputReadEnd = -1;
}

void SpawnedProcess::sendSignal (int signal)
{
    if (! ended)
        ::kill (id, signal);
}

void SpawnedProcess::stop (int graceMs)
{
    if (ended)
        return;

    sendSignal (SIGTERM);
    if (! waitForExit (graceMs))
    {
        sendSignal (SIGKILL);
        // A killed program always ends; a loaded machine only takes longer to reap it.
        waitForExit (60000);
    }
}
} // namespace testsupport
