#include "App/Jack/JackHelperRun.h"

#include "App/JackHelper/JackHelperProtocol.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
juce::File& programSet()
{
    static juce::File path;
    return path;
}

// Up to this much of its standard error is kept.
constexpr size_t errorKeptAtMost = 16384;

bool makePipe (int ends[2])
{
    return ::pipe2 (ends, O_CLOEXEC) == 0;
}

// Its input is a socket, which the app writes to without SIGPIPE where it has ended meanwhile.
bool makeInputSocket (int ends[2])
{
    return ::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0;
}

void closeIfOpen (int& fd)
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}

// An app started with its standard descriptors closed gets them from its next opens: one of the
// helper's ends there would be overwritten by another as the helper's own are set up.
bool keptAboveStandardStreams (int& fd)
{
    if (fd > STDERR_FILENO)
        return true;
    const int moved = ::fcntl (fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close (fd);
    fd = moved;
    return fd >= 0;
}

// The executable as the system ran it, every link resolved. The framework's own idea of it is built
// from the name it was started by and the current folder, and resolves one link at most: started
// by name from PATH, or through a link to a link, it names a folder the app is not in.
juce::File runningExecutable()
{
    char path[4096];
    const auto length = ::readlink ("/proc/self/exe", path, sizeof (path));
    if (length <= 0 || (size_t) length >= sizeof (path) || path[0] != '/')
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return juce::File (juce::String::fromUTF8 (path, (int) length));
}
} // namespace

juce::File JackHelperRun::program()
{
    if (programSet() != juce::File())
        return programSet();
    return runningExecutable().getSiblingFile (JackHelperProtocol::programName);
}

void JackHelperRun::setProgram (const juce::File& path)
{
    programSet() = path;
}

JackHelperRun::JackHelperRun (const juce::StringArray& arguments, bool keepStandardError)
{
    int toChild[2] = { -1, -1 }, fromChild[2] = { -1, -1 }, errorsFromChild[2] = { -1, -1 };
    const auto made = makeInputSocket (toChild) && makePipe (fromChild) && (! keepStandardError || makePipe (errorsFromChild));
    bool placed = made;
    for (auto* fd : { &toChild[0], &toChild[1], &fromChild[0], &fromChild[1], &errorsFromChild[0], &errorsFromChild[1] })
        placed = placed && (*fd < 0 || keptAboveStandardStreams (*fd));
    if (! placed)
    {
        for (int fd : { toChild[0], toChild[1], fromChild[0], fromChild[1], errorsFromChild[0], errorsFromChild[1] })
            if (fd >= 0)
                ::close (fd);
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, fromChild[1], STDOUT_FILENO);
    if (keepStandardError)
        posix_spawn_file_actions_adddup2 (&actions, errorsFromChild[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Nothing else of the app's: the framework opens descriptors without close-on-exec (its
    // message queue's socket pair), and so may whatever started the app. Held by a helper that
    // hangs on a server, they would stay open for as long.
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults, none;
    sigfillset (&defaults);
    sigemptyset (&none);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const auto path = program().getFullPathName().toStdString();
    std::vector<std::string> words { path };
    for (const auto& argument : arguments)
        words.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    if (::posix_spawn (&pid, path.c_str(), &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);

    ::close (toChild[0]);
    ::close (fromChild[1]);
    if (keepStandardError)
        ::close (errorsFromChild[1]);

    input = toChild[1];
    output = fromChild[0];
    error = errorsFromChild[0];
    for (int fd : { output, error })
        if (fd >= 0)
            ::fcntl (fd, F_SETFL, O_NONBLOCK);

    if (pid <= 0)
    {
        closeIfOpen (input);
        closeIfOpen (output);
        closeIfOpen (error);
    }
}

JackHelperRun::~JackHelperRun()
{
    closeInput();
    // A helper leaving the server as a client should gets what is left of its moment; a server that
    // does not answer keeps it longer, and it is then ended (the server drops a client whose
    // process has gone).
    while (leftBy.has_value() && std::chrono::steady_clock::now() < *leftBy && ! hasEnded())
        ::usleep (5000);
    kill();
    closeIfOpen (output);
    closeIfOpen (error);
}

void JackHelperRun::leaves()
{
    if (! leftBy.has_value())
        leftBy = std::chrono::steady_clock::now() + std::chrono::milliseconds (leavingMomentMs);
}

void JackHelperRun::readWhatCame()
{
    const auto readInto = [] (int fd, std::string& text, size_t keptAtMost)
    {
        char bytes[4096];
        for (;;)
        {
            const auto count = fd >= 0 ? ::read (fd, bytes, sizeof (bytes)) : -1;
            if (count <= 0)
                return;
            text.append (bytes, std::min ((size_t) count, keptAtMost - std::min (keptAtMost, text.size())));
        }
    };
    readInto (output, outputText, std::string::npos);
    readInto (error, errorText, errorKeptAtMost);
}

juce::StringArray JackHelperRun::takeLines()
{
    readWhatCame();
    juce::StringArray lines;
    for (auto end = outputText.find ('\n'); end != std::string::npos; end = outputText.find ('\n'))
    {
        lines.add (juce::String::fromUTF8 (outputText.data(), (int) end));
        outputText.erase (0, end + 1);
    }
    return lines;
}

JackHelperRun::Woken JackHelperRun::waitForOutput (int milliseconds, int extraFd) const
{
    // A descriptor of -1 is passed over.
    pollfd fds[3] { { extraFd, POLLIN, 0 }, { output, POLLIN, 0 }, { error, POLLIN, 0 } };
    if (::poll (fds, 3, milliseconds) <= 0)
        return Woken::byNothing;
    return fds[0].revents != 0 ? Woken::byOther : Woken::byHelper;
}

bool JackHelperRun::hasEnded()
{
    if (pid <= 0 || reaped)
        return true;

    int status = 0;
    const auto result = ::waitpid (pid, &status, WNOHANG);
    if (result == 0 || (result < 0 && errno == EINTR))
        return false;

    reaped = true;
    endingSignal = result == pid && WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    return true;
}

void JackHelperRun::say (const juce::String& line)
{
    if (input < 0)
        return;
    const auto text = (line + "\n").toStdString();
    [[maybe_unused]] const auto sent = ::send (input, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void JackHelperRun::closeInput()
{
    closeIfOpen (input);
}

void JackHelperRun::kill()
{
    if (hasEnded())
        return;
    ::kill (pid, SIGKILL);
    int status = 0;
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    reaped = true;
    endingSignal = SIGKILL;
}
