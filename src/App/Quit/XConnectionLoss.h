#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The whole X connection lost (a window manager's "force quit", which kills the client, or the X
// server gone): Xlib ends the process once its handler returns, with exit (1) from wherever it met
// the loss, and the framework's objects, still alive, then assert in the static destructors and
// the process aborts. Made first thing in the start, this opens the framework's connection to the
// X server with the app's handling of its loss in place from the first request on, for the whole
// process and every connection in it: onConnectionLost is called from Xlib's handler, on the
// thread that met the loss (the message thread unless OpenGL draws), to save what is to be kept,
// and the process then ends at once with the status that call returns. Let go, the framework's
// handling comes back. One at a time.
class XConnectionLoss
{
public:
    explicit XConnectionLoss (std::function<int()> onConnectionLost);
    ~XConnectionLoss();

    XConnectionLoss (const XConnectionLoss&) = delete;
    XConnectionLoss& operator= (const XConnectionLoss&) = delete;

    // False when there was no X server to connect to: nothing is handled then.
    bool hasDisplay() const noexcept { return handling; }

    // The display the framework connects to, as it names it.
    static juce::String displayName();

private:
    [[noreturn]] static void connectionLost();
    static void endIfLostWhileOpening();

    std::function<int()> onConnectionLost;
    bool handling = false;
};
