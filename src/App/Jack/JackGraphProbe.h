#pragma once

#include "App/Jack/JackHelperRun.h"
#include "App/Jack/JackProbe.h"

#include <juce_core/juce_core.h>

// A JACK client of the app's own, on the server the framework's device uses (JACK_DEFAULT_SERVER,
// else the default one), that counts the server's cycles and, when asked, connects one port of
// its own to another and takes the connection away again. The server tells every client of that
// connection, the framework's device too, which then looks at its own connections once more: the
// one public way to have it look again without touching anybody's routing. It shows as a client
// of its own (the app's "Hovrin Tarmel (helper)") for as long as it lives, but has ports only for
// the length of a nudge: the framework offers every client with ports as an audio device, and
// this one, about to go, is none.
//
// The client lives in the app's JACK helper program, a process of its own: a client of the app's
// process that failed to join a slow server would have the JACK library delete the device's
// client at the next open. Every call to the server is made there; here, what it says is read
// without waiting, on the thread that asks.
class JackGraphProbe final : public JackProbe
{
public:
    // Joins the server in the background.
    explicit JackGraphProbe (const juce::String& clientName);
    // Has it leave the server, and ends it where the server does not let it go within a moment of
    // the first ask (finish(), or this).
    ~JackGraphProbe() override { finish(); }

    int cyclesCounted() const override;
    bool couldNotJoin() const override;
    void nudge() override;
    int nudgesDone() const override;
    void finish() override;
    bool hasFinished() const override;

private:
    void takeWhatItSaid() const;

    mutable JackHelperRun helper;
    mutable bool joined = false, failed = false;
    bool finishing = false;
    mutable int cycles = 0, nudgesFinished = 0;
};
