#pragma once

// What the channel watcher needs of the server besides the device: a client of its own, which
// works in the background and is read without waiting.
class JackProbe
{
public:
    virtual ~JackProbe() = default;

    // Cycles the server has run since the probe joined it; -1 until it has joined.
    virtual int cyclesCounted() const = 0;
    virtual bool couldNotJoin() const = 0;
    // Asks for one connection made and taken away, in the background.
    virtual void nudge() = 0;
    virtual int nudgesDone() const = 0;
    // Asks it to leave the server, in the background; hasFinished() once it has.
    virtual void finish() = 0;
    virtual bool hasFinished() const = 0;
};
