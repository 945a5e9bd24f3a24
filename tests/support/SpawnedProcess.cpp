#include "support/SpawnedProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/close_range.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{
namespace
{
// The program to run, as execvp finds it: as given when it names a path, else the first executable
// of that name in PATH. Empty when there is none.
std::string findProgram (const juce::String& name)
{
    if (name.containsChar ('/'))
        return name.toStdString();

    const char* path = std::getenv ("PATH");
    for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "/usr/bin:/bin", ":", {}))
    {
        const auto candidate = (folder.isEmpty() ? juce::String (".") : folder) + "/" + name;
        if (::access (candidate.toRawUTF8(), X_OK) == 0)
            return candidate.toStdString();
    }
    return {};
}
} // namespace

SpawnedProcess::~SpawnedProcess()
{
    stop();
    output.deleteFile();
}

bool SpawnedProcess::start (const juce::StringArray& arguments, const juce::StringArray& extraEnvironment,
                            Lifetime lifetime)
{
    jassert (ended && ! arguments.isEmpty());

    output = juce::File::createTempFile ("process-output");
    const auto outputPath = output.getFullPathName().toStdString();
    const auto program = findProgram (arguments[0]);
    if (program.empty())
        return false;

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

    // Carries the reason to the parent when the program cannot be run; a successful exec closes it.
    int failureReport[2];
    if (pipe2 (failureReport, O_CLOEXEC) != 0)
        return false;

    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0)
    {
        // Between fork and exec in a threaded process: only calls that are safe there. The check of
        // the parent closes the gap in which it could have ended before the signal was asked for.
        const bool lifetimeSet = lifetime == Lifetime::ownsItself
                                 || (prctl (PR_SET_PDEATHSIG, SIGTERM) == 0 && getppid() == parent);
        // Nothing of the test's but the output reaches the program: a pipe a test waits on (a
        // death test's, say) must not stay open in a program that outlives the test.
        const int out = open (outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (lifetimeSet && out >= 0 && dup2 (out, STDOUT_FILENO) >= 0 && dup2 (out, STDERR_FILENO) >= 0
            && close_range (STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
            execve (program.c_str(), argv.data(), envp.data());

        const int error = errno;
        [[maybe_unused]] const auto reported = write (failureReport[1], &error, sizeof error);
        _exit (127);
    }

    close (failureReport[1]);
    int error = 0;
    ssize_t reported = 0;
    do
        reported = read (failureReport[0], &error, sizeof error);
    while (reported < 0 && errno == EINTR);
    close (failureReport[0]);

    if (child < 0)
        return false;
    if (reported > 0)
    {
        waitpid (child, nullptr, 0);
        return false;
    }

    id = child;
    ended = false;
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
        waitForExit (5000);
    }
}
} // namespace testsupport
