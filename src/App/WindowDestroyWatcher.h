#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Reports, on the message thread, that the window system has destroyed a window's native window
// behind the app's back (the framework ignores that and would run on without a window). It
// watches through an X connection of its own, because the framework's connection drops the
// event. Create it once the window is on the desktop (a document window is from its
// construction).
class WindowDestroyWatcher
{
public:
    WindowDestroyWatcher (juce::Component& window, std::function<void()> onDestroyed);
    ~WindowDestroyWatcher();

    WindowDestroyWatcher (const WindowDestroyWatcher&) = delete;
    WindowDestroyWatcher& operator= (const WindowDestroyWatcher&) = delete;

private:
    void watchCurrentNativeWindow();
    void readEvents();

    juce::Component& window;
    std::function<void()> onDestroyed;
    void* display = nullptr;
    unsigned long watched = 0;
};
