#include "support/JackLoopback.h"

#include <jack/jack.h>

#include <csignal>
#include <unistd.h>

namespace testsupport
{
JackServer::~JackServer()
{
    jackd.stop();
}

bool JackServer::start (juce::String& whyNot)
{
    name = "quarvo-test-" + juce::String ((int) ::getpid());
    // Not real-time, and synchronous: a cycle waits for every client, so that a loaded machine
    // slows the server down instead of dropping a client's cycle.
    if (! jackd.start ({ "jackd", "--name", name, "--no-realtime", "--sync", "--timeout", "20000", "-d", "dummy",
                         "--rate", juce::String (sampleRate), "--period", juce::String (period),
                         "--capture", "0", "--playback", "0" }))
    {
        whyNot = "jackd could not be started (Debian's jackd2 provides it; the test command installs it)";
        return false;
    }

    // Until the server is up every try would print libjack's complaint.
    jack_set_error_function ([] (const char*) {});
    jack_set_info_function ([] (const char*) {});

    for (int waited = 0; waited < 10000 && jackd.isRunning(); waited += 100)
    {
        jack_status_t status {};
        if (auto* probe = jack_client_open ("quarvo-probe", (jack_options_t) (JackNoStartServer | JackServerName),
                                            &status, name.toRawUTF8()))
        {
            jack_client_close (probe);
            return true;
        }
        juce::Thread::sleep (100);
    }

    whyNot = "jackd did not take clients on this machine; its output:\n" + jackd.readOutput();
    jackd.stop();
    return false;
}

JackLoopback::JackLoopback (std::vector<float> left, std::vector<float> right, int maxCyclesToRecord)
    : signal { std::move (left), std::move (right) }, maxCycles (maxCyclesToRecord)
{
    jassert (signal[0].size() == signal[1].size() && ! signal[0].empty());
    for (auto& channel : recording)
        channel.assign ((size_t) maxCycles * JackServer::period, 0.0f);
}

JackLoopback::~JackLoopback()
{
    if (client != nullptr)
    {
        jack_deactivate (client);
        jack_client_close (client);
    }
}

float JackLoopback::played (int channel, juce::int64 sample) const noexcept
{
    const auto& source = signal[(size_t) channel];
    return source[(size_t) (sample % (juce::int64) source.size())];
}

bool JackLoopback::start (const juce::String& serverName, const juce::String& clientName)
{
    jack_status_t status {};
    client = jack_client_open (clientName.toRawUTF8(), (jack_options_t) (JackNoStartServer | JackServerName),
                               &status, serverName.toRawUTF8());
    if (client == nullptr)
        return false;

    for (int c = 0; c < 2; ++c)
    {
        outputs[c] = jack_port_register (client, ("out_" + juce::String (c + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                         JackPortIsOutput, 0);
        inputs[c] = jack_port_register (client, ("in_" + juce::String (c + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsInput, 0);
    }

    jack_set_process_callback (client, process, this);
    jack_set_xrun_callback (client, countXrun, this);
    return jack_activate (client) == 0;
}

int JackLoopback::process (unsigned int numFrames, void* self)
{
    auto& loop = *static_cast<JackLoopback*> (self);
    const int cycle = loop.cycles.load (std::memory_order_relaxed);
    if (numFrames != (unsigned int) JackServer::period)
    {
        loop.otherPeriodSeen = true; // the server was started with another period: record nothing
        return 0;
    }
    const auto first = (juce::int64) cycle * JackServer::period;

    for (int c = 0; c < 2; ++c)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (loop.outputs[c], numFrames));
        for (unsigned int i = 0; i < numFrames; ++i)
            out[i] = loop.played (c, first + i);

        if (cycle < loop.maxCycles)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (loop.inputs[c], numFrames));
            std::copy (in, in + numFrames, loop.recording[(size_t) c].begin() + first);
        }
    }

    loop.cycles.store (cycle + 1, std::memory_order_release);
    return 0;
}

int JackLoopback::countXrun (void* self)
{
    ++static_cast<JackLoopback*> (self)->xruns;
    return 0;
}
} // namespace testsupport
