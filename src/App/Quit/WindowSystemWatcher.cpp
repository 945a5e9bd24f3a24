// The define makes the framework's header bring in the X11 declarations. A connection of its own
// selects structure and property events on the window's native window. The connection's descriptor
// is registered with the message loop, so readEvents runs on the message thread. readEvents drains
// the queue, then asks the peer to look again, watches a replacement window, or reports the
// destruction. nativeWindowIsThere is static and asks over the framework's own connection instead.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "App/Quit/WindowSystemWatcher.h"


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
    // 0 where the component has no peer; otherwise the peer's handle taken as an X window id.
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}
} // namespace

WindowSystemWatcher::WindowSystemWatcher (juce::Component& windowToWatch, std::function<void()> destroyed)
    : window (windowToWatch), onWindowDestroyed (std::move (destroyed))
{
    // The framework has loaded the X library by now; without a display there is nothing to watch.
    if (! x11().loadAllSymbols() || (display = x11().xOpenDisplay (nullptr)) == nullptr)
        return;

    // Interned once; PropertyNotify events are matched against this atom.
    windowStateAtom = (unsigned long) x11().xInternAtom (asDisplay (display), "WM_STATE", False);
    watchCurrentNativeWindow();
    juce::LinuxEventLoop::registerFdCallback (x11().xConnectionNumber (asDisplay (display)),
                                              [this] (int) { readEvents(); });
}

WindowSystemWatcher::~WindowSystemWatcher()
{
    if (display == nullptr)
        return;

    // Closing a connection the server has dropped still counts as losing it.
    juce::LinuxEventLoop::unregisterFdCallback (x11().xConnectionNumber (asDisplay (display)));
    // The display is opened only when it is non-null, so the early return above skips both the
    // unregister and the close.
    x11().xCloseDisplay (asDisplay (display));
}

bool WindowSystemWatcher::nativeWindowIsThere (juce::Component& window)
{
    const auto native = nativeWindowOf (window);
    if (native == 0)
        return true;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return false;

    // The framework's connection is shared, so its lock is held for the query.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // Nonzero only when the server reports a geometry for the window.
    return x11().xGetGeometry (display, (::Drawable) native, &root, &x, &y, &width, &height, &border, &depth) != 0;
}

void WindowSystemWatcher::watchCurrentNativeWindow()
{
    watched = nativeWindowOf (window);
    if (watched != 0)
        x11().xSelectInput (asDisplay (display), (::Window) watched, StructureNotifyMask | PropertyChangeMask);
    // Flushes so the selection reaches the server now.
    x11().xFlush (asDisplay (display));
}

void WindowSystemWatcher::readEvents()
{
    bool destroyed = false, mappingChanged = false;
    // One descriptor wakeup may stand for many queued events, so all of them are read before
    // acting.
    while (x11().xPending (asDisplay (display)) > 0)
    {
        XEvent event {};
        x11().xNextEvent (asDisplay (display), &event);
        if (event.xany.window != (::Window) watched)
            continue;
        if (event.type == DestroyNotify)
            destroyed = true;
        // The window manager marks a minimised window iconic and unmaps it.
        else if (event.type == MapNotify || event.type == UnmapNotify
                 || (event.type == PropertyNotify && event.xproperty.atom == (Atom) windowStateAtom))
            mappingChanged = true;
    }

    // A destruction outranks a mapping change, and the peer is told only while its native window
    // is still the watched one.
    if (mappingChanged && ! destroyed)
        if (auto* peer = window.getPeer(); peer != nullptr && nativeWindowOf (window) == watched)
            peer->handleMovedOrResized();

    if (! destroyed)
        return;

    // A native window that the framework replaced itself is no loss: watch its successor.
    if (nativeWindowOf (window) != watched)
    {
        watchCurrentNativeWindow();
        return;
    }

    // Reached only when the destroyed window is still the component's own.
    onWindowDestroyed();
}
