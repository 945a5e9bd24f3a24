#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

// Notices the window system taking the app's window away behind its back, which the framework
// ignores:
// - the native window destroyed: the framework would run on without a window. Reported on the
//   message thread; the app can then quit as usual.
// - the window minimised or brought back: the framework learns of it only when the window also
//   moves or changes size, so the window is told (on the message thread) to look again, and the
//   displays inside it stop and start their frames with it.
// The window is watched through an X connection of its own, because the framework's connection
// drops the destruction; its loss is handled as the framework's is (XConnectionLoss). Create it
// once the window is on the desktop (a document window is from its construction); one at a time.
class WindowSystemWatcher
{
public:
    WindowSystemWatcher (juce::Component& window, std::function<void()> onWindowDestroyed);
    ~WindowSystemWatcher();

    WindowSystemWatcher (const WindowSystemWatcher&) = delete;
    WindowSystemWatcher& operator= (const WindowSystemWatcher&) = delete;

private:
    void watchCurrentNativeWindow();
    void readEvents();

    juce::Component& window;
    std::function<void()> onWindowDestroyed;
    void* display = nullptr;
    unsigned long watched = 0;
    unsigned long windowStateAtom = 0;
};
