// quarvo-jack-helper: the app's looks at JACK and the channel watcher's probe, in a process of
// their own. The JACK library keeps one state for all the clients of a process: where one of them
// fails to join a server that is slow to answer, it counts the server as gone, and its next open
// deletes every other client of the process without telling their owners (the framework's device
// among them), which then call through freed memory. So the app opens no client of its own beside its device: it runs this
// program instead (see JackHelperProtocol.h for what the two say).
#include "App/Jack/JackLibrary.h"
#include "App/JackHelper/JackHelperProtocol.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace words = JackHelperProtocol;

// One line on the standard output, written whole at once; a reader that has gone ends the
// program (SIGPIPE).
void say (const std::string& word, const std::string& what = {})
{
    const auto line = what.empty() ? word + "\n" : word + " " + what + "\n";
    [[maybe_unused]] const auto written = ::write (STDOUT_FILENO, line.data(), line.size());
}

jack_client_t* join (const JackLibrary& jack, const std::string& name)
{
    jack_status_t status {};
    auto* client = jack.clientOpen (name.c_str(), JackNoStartServer, &status);
    if (client == nullptr)
        say (words::noServer, std::to_string ((int) status));
    return client;
}

// The full names of the ports of one direction, in the server's order.
std::vector<std::string> portsOf (const JackLibrary& jack, jack_client_t* client, unsigned long direction)
{
    std::vector<std::string> names;
    // Audio ports alone: a MIDI port is no channel, and a connection of an audio port to it fails.
    const char** ports = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, direction);
    for (int i = 0; ports != nullptr && ports[i] != nullptr; ++i)
        names.emplace_back (ports[i]);
    if (ports != nullptr)
        jack.free (ports);
    return names;
}

int list (const JackLibrary& jack, const std::string& name, const std::string& notListed)
{
    auto* client = join (jack, name);
    if (client == nullptr)
        return 0;

    say (words::rate, std::to_string (jack.getSampleRate (client)));
    say (words::bufferSize, std::to_string (jack.getBufferSize (client)));
    // As the framework's devices: ports that are outputs make their client an input device.
    for (const auto& [direction, word] : { std::pair { (unsigned long) JackPortIsOutput, words::outputPort },
                                           std::pair { (unsigned long) JackPortIsInput, words::inputPort } })
    {
        for (const auto& port : portsOf (jack, client, direction))
        {
            const auto owner = port.substr (0, port.find (':'));
            if (! words::isClientOfTheApp (owner, notListed, name) && port.find ('\n') == std::string::npos)
                say (word, port);
        }
    }

    say (words::answered);
    jack.clientClose (client);
    return 0;
}

std::atomic<int> cyclesRun { 0 };
std::atomic<bool> shutDown { false };

// Made and taken away at once: the two notices reach every client, the app's device among them,
// which then looks at its own connections again; what stays is as before. The ports live only
// for the nudge: the framework offers every client with ports as a device.
void nudge (const JackLibrary& jack, jack_client_t* client)
{
    auto* output = jack.portRegister (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    auto* in = jack.portRegister (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (output != nullptr && in != nullptr)
    {
        const std::string from (jack.portName (output)), to (jack.portName (in));
        jack.connect (client, from.c_str(), to.c_str());
        jack.disconnect (client, from.c_str(), to.c_str());
    }
    for (auto* port : { output, in })
        if (port != nullptr)
            jack.portUnregister (client, port);
}

int probe (const JackLibrary& jack, const std::string& name)
{
    auto* client = join (jack, name);
    if (client == nullptr)
        return 0;

    jack.setProcessCallback (client, [] (jack_nframes_t, void*) { ++cyclesRun; return 0; }, nullptr);
    jack.onShutdown (client, [] (void*) { shutDown = true; }, nullptr);
    if (jack.activate (client) != 0)
    {
        say (words::noServer, "activation refused");
        jack.clientClose (client);
        return 0;
    }
    say (words::joined);

    // Until the app closes its input, also once the server has gone: the app ends what it began,
    // and an end of this process that the app did not ask for says that something went wrong.
    int cyclesSaid = -1, nudges = 0;
    bool goneSaid = false;
    std::string input;
    for (;;)
    {
        if (shutDown && ! goneSaid)
        {
            say (words::gone);
            goneSaid = true;
        }
        if (const int cycles = cyclesRun.load(); ! shutDown && cycles != cyclesSaid)
        {
            say (words::cycles, std::to_string (cycles));
            cyclesSaid = cycles;
        }

        pollfd app { STDIN_FILENO, POLLIN, 0 };
        if (::poll (&app, 1, 50) <= 0)
            continue;
        char bytes[256];
        const auto count = ::read (STDIN_FILENO, bytes, sizeof (bytes));
        if (count <= 0 && ! (count < 0 && errno == EINTR))
            break;
        input.append (bytes, (size_t) std::max<ssize_t> (count, 0));

        for (auto end = input.find ('\n'); end != std::string::npos; end = input.find ('\n'))
        {
            const bool nudgeAsked = input.compare (0, end, words::nudge) == 0;
            input.erase (0, end + 1);
            if (nudgeAsked && ! shutDown)
            {
                nudge (jack, client);
                say (words::nudged, std::to_string (++nudges));
            }
        }
    }

    // A client the server shut down is a husk: only closed, and only now, as a server that is
    // stopping would wait on a client that left meanwhile.
    if (! shutDown)
        jack.deactivate (client);
    jack.clientClose (client);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // A write past a file-size limit ends it (SIGXFSZ, which the app looks for) without the core
    // file that signal would leave in the app's current folder.
    if (rlimit core {}; ::getrlimit (RLIMIT_CORE, &core) == 0)
    {
        core.rlim_cur = 0;
        ::setrlimit (RLIMIT_CORE, &core);
    }

    // Ends with the app, whatever becomes of it: a helper waiting on a hung server would stay.
    const auto app = ::getppid();
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != app)
        return 1;

    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s list|probe <client name> [<name not to list>]\n", words::programName);
        return 2;
    }

    const auto* jack = JackLibrary::get();
    if (jack == nullptr)
    {
        say (words::noServer, "no JACK library");
        return 0;
    }
    // The library's own complaints (a server not running, say) are no news to the app.
    JackLibrary::quieten();

    const std::string mode (argv[1]), name (argv[2]);
    if (mode == words::listMode)
        return list (*jack, name, argc > 3 ? argv[3] : "");
    if (mode == words::probeMode)
        return probe (*jack, name);

    std::fprintf (stderr, "%s: unknown mode \"%s\"\n", words::programName, mode.c_str());
    return 2;
}
