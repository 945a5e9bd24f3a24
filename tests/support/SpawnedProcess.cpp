#include "support/SpawnedProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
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
    finishReadingOutput();
    outputFile.deleteFile();
}

bool SpawnedProcess::start (const juce::StringArray& arguments, const juce::StringArray& extraEnvironment,
                            Lifetime lifetime, std::optional<rlim_t> fileSizeLimit)
{
    jassert (ended && ! arguments.isEmpty());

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

    // A file outlives the test, so a program that ends with the test can still write its last
    // words there; under a file-size limit a pipe takes them instead (its read end stays with the
    // test, non-blocking for the last read after the end).
    int outputPipe[2] = { -1, -1 };
    std::string outputPath;
    outputFile.deleteFile();
    outputFile = juce::File();
    if (fileSizeLimit.has_value())
    {
        if (::pipe2 (outputPipe, O_CLOEXEC) != 0)
            return false;
        ::fcntl (outputPipe[0], F_SETFL, O_NONBLOCK);
    }
    else
    {
        outputFile = juce::File::createTempFile ("process-output");
        outputPath = outputFile.getFullPathName().toStdString();
    }

    const auto folder = workingFolder.getFullPathName().toStdString();

    // Carries the reason to the parent when the program cannot be run; a successful exec closes it.
    int failureReport[2];
    if (::pipe2 (failureReport, O_CLOEXEC) != 0)
        return false;

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Between fork and exec in a threaded process: only calls that are safe there. The check of
        // the parent closes the gap in which it could have ended before the signal was asked for.
        const bool lifetimeSet = lifetime == Lifetime::ownsItself
                                 || (::prctl (PR_SET_PDEATHSIG, SIGTERM) == 0 && ::getppid() == parent);
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        const rlimit limit { fileSizeLimit.value_or (RLIM_INFINITY), fileSizeLimit.value_or (RLIM_INFINITY) };
        const int out = outputPipe[1] >= 0 ? outputPipe[1] : ::open (outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // Nothing of the test's but the output reaches the program: a pipe a test waits on (a
        // death test's, say) must not stay open in a program that outlives the test.
        if (lifetimeSet && out >= 0 && (folder.empty() || ::chdir (folder.c_str()) == 0)
            && ::dup2 (out, STDOUT_FILENO) >= 0 && ::dup2 (out, STDERR_FILENO) >= 0
            && ::sigaction (SIGXFSZ, &defaultAction, nullptr) == 0
            && (! fileSizeLimit.has_value() || ::setrlimit (RLIMIT_FSIZE, &limit) == 0)
            && ::close_range (STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
            ::execve (program.c_str(), argv.data(), envp.data());

        const int error = errno;
        [[maybe_unused]] const auto reported = ::write (failureReport[1], &error, sizeof error);
        ::_exit (127);
    }

    ::close (failureReport[1]);
    if (outputPipe[1] >= 0)
        ::close (outputPipe[1]);

    int error = 0;
    ssize_t reported = 0;
    do
        reported = ::read (failureReport[0], &error, sizeof error);
    while (reported < 0 && errno == EINTR);
    ::close (failureReport[0]);

    if (child < 0 || reported > 0)
    {
        if (child > 0)
            ::waitpid (child, nullptr, 0);
        if (outputPipe[0] >= 0)
            ::close (outputPipe[0]);
        return false;
    }

    id = child;
    ended = false;

    output.clear();
    if (outputPipe[0] >= 0)
    {
        outputReadEnd = outputPipe[0];
        stopReading = false;
        outputReader = std::thread ([this] { readOutputUntilStopped(); });
    }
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
        if (::waitpid (id, &status, WNOHANG) == id)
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
    coreDumped = WIFSIGNALED (status) && WCOREDUMP (status);
    finishReadingOutput();
}

juce::String SpawnedProcess::readOutput() const
{
    if (outputFile != juce::File())
        return outputFile.loadFileAsString();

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

pid_t childRunning (pid_t parentId, const juce::String& programName)
{
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (! entry.getFileName().containsOnly ("0123456789"))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses, so it ends at the last ")".
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        const auto name = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
        const auto parent = stat.fromLastOccurrenceOf (")", false, false).trim().fromFirstOccurrenceOf (" ", false, false).getIntValue();
        if (parent == (int) parentId && name == programName.substring (0, 15))
            return (pid_t) entry.getFileName().getIntValue();
    }
    return 0;
}

bool processHasEnded (pid_t process)
{
    // "pid (name) state ...": the state follows the last ")".
    const auto stat = juce::File ("/proc/" + juce::String (process) + "/stat").loadFileAsString();
    return stat.isEmpty() || stat.fromLastOccurrenceOf (")", false, false).trimStart().startsWithChar ('Z');
}
} // namespace testsupport
