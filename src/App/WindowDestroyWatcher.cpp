// Watches a component's native X window for destruction over a second X connection, whose
// descriptor the framework's event loop polls so that readEvents runs as events come. readEvents
// drains them; when the watched window dies, it either moves to a native window the framework put
// in its place or calls the callback.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "App/WindowDestroyWatcher.h"

namespace
{
juce::X11Symbols& x11()
{
    return *juce::X11Symbols::getInstance();
}

::Display* asDisplay (void* display)
{
    return static_cast<::Display*> (display);
}

unsigned long nativeWindowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    // 0 stands for no native window, when the component has no peer.
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}
} // namespace

WindowDestroyWatcher::WindowDestroyWatcher (juce::Component& windowToWatch, std::function<void()> callback)
    : window (windowToWatch), onDestroyed (std::move (callback))
{
    // The framework has loaded the X library by now; without a display there is nothing to watch.
    if (! x11().loadAllSymbols() || (display = x11().xOpenDisplay (nullptr)) == nullptr)
        return;

    watchCurrentNativeWindow();
    juce::LinuxEventLoop::registerFdCallback (x11().xConnectionNumber (asDisplay (display)),
                                              [this] (int) { readEvents(); });
}

WindowDestroyWatcher::~WindowDestroyWatcher()
{
    if (display == nullptr)
        return;

    // Unregisters while the connection's descriptor is still open, before closing the display.
    juce::LinuxEventLoop::unregisterFdCallback (x11().xConnectionNumber (asDisplay (display)));
    x11().xCloseDisplay (asDisplay (display));
}

void WindowDestroyWatcher::watchCurrentNativeWindow()
{
    watched = nativeWindowOf (window);
    if (watched != 0)
        x11().xSelectInput (asDisplay (display), (::Window) watched, StructureNotifyMask);
    x11().xFlush (asDisplay (display));
}

void WindowDestroyWatcher::readEvents()
{
    bool destroyed = false;
    // Drains every pending event in one call; only a DestroyNotify for the window watched counts,
    // and any other event is dropped.
    while (x11().xPending (asDisplay (display)) > 0)
    {
        XEvent event {};
        x11().xNextEvent (asDisplay (display), &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == (::Window) watched)
            destroyed = true;
    }

    if (! destroyed)
        return;

    // A native window that the framework replaced itself is no loss: watch its successor.
    if (nativeWindowOf (window) != watched)
    {
        watchCurrentNativeWindow();
        return;
    }

    onDestroyed();
}
