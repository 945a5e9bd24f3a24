#pragma once

#include "App/Jack/JackChannelWatcher.h"

#include <juce_core/juce_core.h>

#include <jack/types.h>

#include <atomic>

struct JackLibrary;

// A JACK client of the app's own, on the server the framework's device uses (JACK_DEFAULT_SERVER,
// else the default one), that counts the server's cycles and, when asked, connects one port of
// its own to another and takes the connection away again. The server tells every client of that
// connection, the framework's device too, which then looks at its own connections once more: the
// one public way to have it look again without touching anybody's routing. It shows as a client
// of its own (the app's "Hovrin Tarmel (check)") for as long as it lives, but has ports only for
// the length of a nudge: the framework offers every client with ports as an audio device, and
// this one, about to go, is none.
//
// Every call to the server (joining, the connections, leaving) is made on the probe's own thread,
// since on a slow server each waits for a cycle; the thread is asked to end and waited for.
class JackGraphProbe final : public JackChannelWatcher::Probe,
                             private juce::Thread
{
public:
    // Joins the server in the background.
    explicit JackGraphProbe (const juce::String& clientName);
    // Leaves the server, waiting for its thread however long a slow server takes.
    ~JackGraphProbe() override;

    int cyclesCounted() const override;
    bool couldNotJoin() const override { return state.load() == State::failed; }
    void nudge() override;
    int nudgesDone() const override { return nudgesFinished.load(); }
    void finish() override;
    bool hasFinished() const override { return ! isThreadRunning(); }

private:
    enum class State
    {
        joining,
        joined,
        failed
    };

    void run() override;
    bool join (const JackLibrary&);
    void leave (const JackLibrary&);
    static int countCycle (unsigned int frames, void* probe);
    static void serverGone (void* probe);

    const juce::String name;
    void nudgeOnce (const JackLibrary&);

    jack_client_t* client = nullptr;
    std::atomic<State> state { State::joining };
    std::atomic<int> cycles { 0 };
    std::atomic<int> nudgesAsked { 0 }, nudgesFinished { 0 };
};
