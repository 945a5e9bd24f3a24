#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/DesktopWindows.h"

#include <csignal>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
void tolerateXErrorsAsTheAppDoes()
{
    // Creating the window system loads the X symbols; the handler stays with the X library.
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return;

    juce::X11Symbols::getInstance()->xSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
}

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

juce::String titleOf (::Display* display, ::Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long numItems = 0, bytesAfter = 0;
    unsigned char* data = nullptr;
    juce::String title;
    if (x11().xGetWindowProperty (display, window, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format,
                                  &numItems, &bytesAfter, &data)
            == Success
        && data != nullptr)
        title = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) numItems);
    if (data != nullptr)
        x11().xFree (data);
    return title;
}

long processIdOf (::Display* display, ::Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long numItems = 0, bytesAfter = 0;
    unsigned char* data = nullptr;
    long processId = 0;
    if (x11().xGetWindowProperty (display, window, x11().xInternAtom (display, "_NET_WM_PID", False), 0, 1, False,
                                  XA_CARDINAL, &type, &format, &numItems, &bytesAfter, &data)
            == Success
        && data != nullptr && numItems == 1 && format == 32)
        processId = *reinterpret_cast<const long*> (data); // Xlib hands 32-bit items over as longs
    if (data != nullptr)
        x11().xFree (data);
    return processId;
}

bool isViewable (::Display* display, ::Window window)
{
    XWindowAttributes attributes {};
    return x11().xGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}
} // namespace

ForeignWindows::ForeignWindows()
{
    if (x11().loadAllSymbols())
        display = x11().xOpenDisplay (nullptr);

    // A bare server knows the window-manager protocol atoms only once a window manager has named
    // them, and a JUCE window looks them up without creating them when it opens: name them first,
    // as a window manager would, so that a window opened afterwards takes part in the protocol.
    if (display != nullptr)
    {
        for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
            x11().xInternAtom (asDisplay (display), name, False);
        x11().xFlush (asDisplay (display));
    }
}

ForeignWindows::~ForeignWindows()
{
    if (display != nullptr)
        x11().xCloseDisplay (asDisplay (display));
}

unsigned long ForeignWindows::findViewableWindow (const juce::String& title, long processId)
{
    if (display == nullptr)
        return 0;

    auto* d = asDisplay (display);
    ::Window rootReturn = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (x11().xQueryTree (d, x11().xDefaultRootWindow (d), &rootReturn, &parent, &children, &count) == 0)
        return 0;

    ::Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        if (titleOf (d, children[i]) == title && isViewable (d, children[i])
            && (processId == 0 || processIdOf (d, children[i]) == processId))
            found = children[i];

    if (children != nullptr)
        x11().xFree (children);
    return found;
}

juce::Point<int> ForeignWindows::topLeftOf (unsigned long window)
{
    if (display == nullptr)
        return {};

    auto* d = asDisplay (display);
    int x = 0, y = 0;
    ::Window child = 0;
    x11().xTranslateCoordinates (d, window, x11().xDefaultRootWindow (d), 0, 0, &x, &y, &child);
    return { x, y };
}

juce::Point<int> ForeignWindows::sizeOf (unsigned long window)
{
    XWindowAttributes attributes {};
    if (display == nullptr || x11().xGetWindowAttributes (asDisplay (display), window, &attributes) == 0)
        return {};

    return { attributes.width, attributes.height };
}

void ForeignWindows::askToClose (unsigned long window)
{
    if (display == nullptr)
        return;

    auto* d = asDisplay (display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x11().xInternAtom (d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) x11().xInternAtom (d, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    x11().xSendEvent (d, window, False, NoEventMask, &event);
    x11().xFlush (d);
}

void ForeignWindows::destroy (unsigned long window)
{
    if (display == nullptr)
        return;

    x11().xDestroyWindow (asDisplay (display), window);
    x11().xSync (asDisplay (display), False);
}

void ForeignWindows::killClient (unsigned long window)
{
    if (display == nullptr)
        return;

    // The framework's table of X functions lacks this one; it is taken from the same library.
    using KillClient = int (*) (::Display*, XID);
    static const auto kill = reinterpret_cast<KillClient> (juce::DynamicLibrary ("libX11.so.6").getFunction ("XKillClient"));
    if (kill != nullptr)
        kill (asDisplay (display), window);
    x11().xFlush (asDisplay (display));
}

void ForeignWindows::uncover (unsigned long window)
{
    if (display == nullptr)
        return;

    auto* d = asDisplay (display);
    ::Window rootReturn = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (x11().xQueryTree (d, x11().xDefaultRootWindow (d), &rootReturn, &parent, &children, &count) == 0)
        return;

    const auto areaOf = [d] (::Window w)
    {
        XWindowAttributes attributes {};
        if (x11().xGetWindowAttributes (d, w, &attributes) == 0 || attributes.map_state != IsViewable)
            return juce::Rectangle<int>();
        return juce::Rectangle<int> (attributes.x, attributes.y, attributes.width, attributes.height);
    };

    // The children come bottom first.
    bool covered = false;
    juce::Rectangle<int> area;
    for (unsigned int i = 0; i < count; ++i)
    {
        if (children[i] == window)
            area = areaOf (children[i]);
        else if (! area.isEmpty() && area.intersects (areaOf (children[i])))
            covered = true;
    }

    if (children != nullptr)
        x11().xFree (children);

    // Of a window already mapped, XMapRaised only raises it.
    if (covered)
    {
        x11().xMapRaised (d, window);
        x11().xFlush (d);
    }
}

juce::Image ForeignWindows::grabScreen (juce::Rectangle<int> area)
{
    if (display == nullptr || area.isEmpty())
        return {};

    auto* d = asDisplay (display);
    x11().xSync (d, False);
    auto* shot = x11().xGetImage (d, x11().xDefaultRootWindow (d), area.getX(), area.getY(), (unsigned int) area.getWidth(),
                                  (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return {};

    // Each channel by its mask, whatever the server's pixel layout.
    const auto channel = [] (unsigned long pixel, unsigned long mask)
    {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        return (juce::uint8) (((pixel >> shift) & mask) * 255 / (mask != 0 ? mask : 1));
    };

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (shot, x, y);
            image.setPixelAt (x, y,
                              juce::Colour (channel (pixel, shot->red_mask), channel (pixel, shot->green_mask),
                                            channel (pixel, shot->blue_mask)));
        }

    XDestroyImage (shot);
    return image;
}
namespace
{
juce::File xLockFile (int number)
{
    return juce::File ("/tmp/.X" + juce::String (number) + "-lock");
}

juce::File xSocket (int number)
{
    return juce::File ("/tmp/.X11-unix/X" + juce::String (number));
}

// A server listens before it has made its keyboard's keymap (compiled into /tmp/server-N.xkm,
// which it removes once read), and answers a client only once that is done: one killed before
// then leaves the file behind.
bool answersClients (int number)
{
    auto* display = x11().xOpenDisplay ((":" + juce::String (number)).toRawUTF8());
    if (display == nullptr)
        return false;
    x11().xCloseDisplay (display);
    return true;
}

// A file in the shared /tmp that is this user's own, and no link.
bool isOwnFile (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && info.st_uid == ::getuid() && ! S_ISLNK (info.st_mode);
}
} // namespace

PrivateXServer::PrivateXServer()
{
    // Numbers far from those xvfb-run and a desktop take first, apart by process; a number
    // another server took meanwhile ends ours at once, and the next is tried.
    const int first = 600 + (int) (::getpid() % 300) * 10;
    for (int candidate = first; candidate < first + 40 && number < 0; ++candidate)
    {
        if (xLockFile (candidate).exists() || xSocket (candidate).exists())
            continue;
        // No reset when its last client leaves: a reset makes the keymap again, and a kill then
        // would leave its file.
        if (! server.start ({ "Xvfb", ":" + juce::String (candidate), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                              "-noreset" },
                           {}, SpawnedProcess::Lifetime::endsWithStartingThread))
            return;

        // Generous, for a loaded machine: only a server that never comes up reaches it.
        for (int waited = 0; waited < 60000 && server.isRunning(); waited += 20)
        {
            // The server that answers is ours: its lock names it.
            if (xLockFile (candidate).loadFileAsString().trim().getIntValue() == (int) server.getId()
                && answersClients (candidate))
            {
                number = candidate;
                break;
            }
            juce::Thread::sleep (20);
        }
        if (number < 0)
            server.stop();
    }
}

PrivateXServer::~PrivateXServer()
{
    kill();
}

void PrivateXServer::kill()
{
    if (number < 0 || std::exchange (killed, true))
        return;

    server.sendSignal (SIGKILL);
    server.waitForExit (60000);

    // Left by the kill; the lock names the server that held it.
    const auto lock = xLockFile (number);
    if (isOwnFile (lock) && lock.loadFileAsString().trim().getIntValue() == (int) server.getId())
    {
        // Not through the framework, which takes a socket for a folder (its mode shares a bit
        // with a folder's) and leaves it.
        if (isOwnFile (xSocket (number)))
            ::unlink (xSocket (number).getFullPathName().toRawUTF8());
        lock.deleteFile();
    }
}
} // namespace testsupport
