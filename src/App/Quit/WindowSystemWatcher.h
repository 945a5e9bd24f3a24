#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Notices the window system taking the app's window away behind its back, which the framework
// ignores:
// - the native window destroyed: the framework would run on without a window. Reported on the
//   message thread; the app can then quit as usual.
// - the window minimised or brought back: the framework learns of it only when the window also
//   moves or changes size, so the window is told (on the message thread) to look again, and the
//   displays inside it stop and start their frames with it.
// The window is watched through an X connection of its own, because the framework's connection
// drops the destruction; its loss is handled as the framework's is (XConnectionLoss.h). Create it
// once the window is on the desktop (a document window is from its construction); one at a time.
class WindowSystemWatcher
{
public:
    WindowSystemWatcher (juce::Component& window, std::function<void()> onWindowDestroyed);
    ~WindowSystemWatcher();

    // Whether the window's native window is still there (true where it has none): the framework
    // reads a native window's position in two steps, and one destroyed between them leaves it at
    // the screen's corner, which is where it was never seen. Asks the X server; on the message thread.
    static bool nativeWindowIsThere (juce::Component& window);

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
