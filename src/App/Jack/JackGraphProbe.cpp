#include "App/Jack/JackGraphProbe.h"
#include "App/Jack/JackLibrary.h"

#include <jack/jack.h>

JackGraphProbe::JackGraphProbe (const juce::String& clientName) : juce::Thread ("JACK Graph Probe"), name (clientName)
{
    startThread();
}

JackGraphProbe::~JackGraphProbe()
{
    finish();
    stopThread (-1);
}

int JackGraphProbe::cyclesCounted() const
{
    return state.load() == State::joined ? cycles.load (std::memory_order_relaxed) : -1;
}

void JackGraphProbe::nudge()
{
    ++nudgesAsked;
    notify();
}

void JackGraphProbe::finish()
{
    signalThreadShouldExit();
    notify();
}

int JackGraphProbe::countCycle (unsigned int, void* probe)
{
    static_cast<JackGraphProbe*> (probe)->cycles.fetch_add (1, std::memory_order_relaxed);
    return 0;
}

void JackGraphProbe::serverGone (void* probe)
{
    // The client is a husk now: the thread only closes it.
    static_cast<JackGraphProbe*> (probe)->state = State::failed;
}

bool JackGraphProbe::join (const JackLibrary& jack)
{
    jack_status_t status {};
    client = jack.clientOpen (name.toRawUTF8(), JackNoStartServer, &status);
    if (client == nullptr)
        return false;

    jack.setProcessCallback (client, countCycle, this);
    jack.onShutdown (client, serverGone, this);
    return jack.activate (client) == 0;
}

void JackGraphProbe::leave (const JackLibrary& jack)
{
    if (client == nullptr)
        return;
    if (state.load() != State::failed)
        jack.deactivate (client);
    jack.clientClose (client);
    client = nullptr;
}

void JackGraphProbe::nudgeOnce (const JackLibrary& jack)
{
    auto* output = jack.portRegister (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    auto* input = jack.portRegister (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

    if (output != nullptr && input != nullptr)
    {
        // Made and taken away at once: the two notices reach every client; what stays is as before.
        const juce::String from (jack.portName (output)), to (jack.portName (input));
        jack.connect (client, from.toRawUTF8(), to.toRawUTF8());
        jack.disconnect (client, from.toRawUTF8(), to.toRawUTF8());
    }

    for (auto* port : { output, input })
        if (port != nullptr)
            jack.portUnregister (client, port);
}

void JackGraphProbe::run()
{
    // Finished before it began: no need to join a slow server only to leave it.
    if (threadShouldExit())
        return;

    const auto* jack = JackLibrary::get();
    if (jack == nullptr || ! join (*jack))
    {
        state = State::failed;
        if (jack != nullptr)
            leave (*jack);
        return;
    }

    auto expected = State::joining;
    state.compare_exchange_strong (expected, State::joined);

    while (! threadShouldExit() && state.load() == State::joined)
    {
        if (nudgesFinished.load() == nudgesAsked.load())
        {
            wait (-1);
            continue;
        }

        nudgeOnce (*jack);
        ++nudgesFinished;
    }

    leave (*jack);
}
