#include "support/SpawnedProcess.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace testsupport
{
SpawnedProcess::~SpawnedProcess()
{
    stop();
    output.deleteFile();
}

bool SpawnedProcess::start (const juce::StringArray& arguments, const juce::StringArray& extraEnvironment)
{
    jassert (ended && ! arguments.isEmpty());

    output = juce::File::createTempFile ("process-output");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, output.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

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

    const int result = posix_spawnp (&id, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);

    ended = result != 0;
    if (ended)
        id = 0;
    return ! ended;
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
        // A killed program always ends; a loaded machine only takes longer to reap it.
        waitForExit (60000);
    }
}
} // namespace testsupport
