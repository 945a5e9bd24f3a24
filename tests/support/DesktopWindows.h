#pragma once

#include "support/SpawnedProcess.h"

#include <juce_graphics/juce_graphics.h>

namespace testsupport
{
// Call before a test puts a component on the desktop. A standalone JUCE application installs an
// X error handler that ignores protocol errors; a test binary is no such application, so without
// this Xlib's default handler ends the process on the first harmless error, such as a property
// named by a window-manager atom that a bare Xvfb server has never heard of.
void tolerateXErrorsAsTheAppDoes();

// The test's own connection to the X server, to find another program's top-level window and ask
// it to close as a window manager would. Make it before the program opens its window, and call
// tolerateXErrorsAsTheAppDoes() first: a window may go away while it is being looked at.
class ForeignWindows
{
public:
    ForeignWindows();
    ~ForeignWindows();
    ForeignWindows (const ForeignWindows&) = delete;
    ForeignWindows& operator= (const ForeignWindows&) = delete;

    bool isOpen() const noexcept { return display != nullptr; }

    // A viewable top-level window with this title, or 0; with a process id, only one that this
    // process has marked as its own (_NET_WM_PID), so that programs on one display stay apart.
    unsigned long findViewableWindow (const juce::String& title, long processId = 0);

    // Where the window's top left corner is on the screen.
    juce::Point<int> topLeftOf (unsigned long window);

    // The window's width and height, without a frame a window manager may add.
    juce::Point<int> sizeOf (unsigned long window);

    // Sends WM_DELETE_WINDOW, what the close button of a window manager sends.
    void askToClose (unsigned long window);

    // Destroys the window from outside its program, as a failing window manager may; done once
    // this returns.
    void destroy (unsigned long window);

    // Closes the connection of the program that owns the window, as a window manager's "force
    // quit" (or xkill) does.
    void killClient (unsigned long window);

    // What the screen shows in an area (in screen pixels), as the X server holds it: whatever
    // drew it, also OpenGL. An invalid image when the area cannot be read.
    juce::Image grabScreen (juce::Rectangle<int> area);

    // Raises the window when another one (a window of a test running beside) lies over it, as a
    // click on it would under a window manager. A window already uncovered is left alone, so that
    // no event from here makes its program repaint it.
    void uncover (unsigned long window);

private:
    void* display = nullptr;
};
// An X server of the test's own (Xvfb, on a display number no other server holds), for a program
// whose display the test takes away: the test may stop the server and kill it, and no other test
// or window loses its display. A killed server's lock and socket are removed with it.
class PrivateXServer
{
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer (const PrivateXServer&) = delete;
    PrivateXServer& operator= (const PrivateXServer&) = delete;

    // False when no server could be started.
    bool isRunning() { return number >= 0 && server.isRunning(); }

    // ":N", as DISPLAY names it.
    juce::String getDisplayName() const { return ":" + juce::String (number); }

    // SIGSTOP: the server takes no more requests until it is killed.
    void stop() { server.sendSignal (SIGSTOP); }
    void kill();

private:
    SpawnedProcess server;
    int number = -1;
    bool killed = false;
};
} // namespace testsupport
