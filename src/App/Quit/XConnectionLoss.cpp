#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "App/Quit/XConnectionLoss.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
juce::X11Symbols& x11()
{
    return *juce::X11Symbols::getInstance();
}

// Xlib's handler for a lost connection is one for the whole process.
XConnectionLoss* activeLoss = nullptr;
XIOErrorHandler previousIOErrorHandler = nullptr;
// While the framework opens its connection, with its own handler.
std::atomic<bool> openingDisplay { false };
} // namespace

XConnectionLoss::XConnectionLoss (std::function<int()> lost) : onConnectionLost (std::move (lost))
{
    jassert (activeLoss == nullptr);
    activeLoss = this;

    // The framework sets its own handler as it opens its connection, which lets Xlib call exit (1)
    // on a loss. A loss met before ours replaces it is taken at that exit, before the destructors
    // of anything made before this (registered later, it runs first).
    [[maybe_unused]] static const bool takenAtExit = std::atexit (endIfLostWhileOpening) == 0;
    openingDisplay = true;

    if (juce::XWindowSystem::getInstance()->getDisplay() != nullptr)
    {
        previousIOErrorHandler = x11().xSetIOErrorHandler ([] (::Display*) -> int { connectionLost(); });
        handling = true;
    }

    openingDisplay = false;
}

XConnectionLoss::~XConnectionLoss()
{
    if (handling)
        x11().xSetIOErrorHandler (previousIOErrorHandler);
    activeLoss = nullptr;
}

juce::String XConnectionLoss::displayName()
{
    const juce::String name (std::getenv ("DISPLAY"));
    return name.isNotEmpty() ? name : ":0.0";
}

void XConnectionLoss::endIfLostWhileOpening()
{
    if (openingDisplay)
        connectionLost();
}

void XConnectionLoss::connectionLost()
{
    // More than one thread may meet the loss: the first saves and ends the process, the others
    // wait for that.
    static std::atomic<bool> saving { false };
    if (saving.exchange (true))
        for (;;)
            std::this_thread::sleep_for (std::chrono::seconds (1));

    const int status = activeLoss != nullptr ? activeLoss->onConnectionLost() : 1;

    // Xlib would call exit (1) on return, and the framework's objects, still alive, would then
    // assert in the static destructors.
    std::fflush (nullptr);
    std::_Exit (status);
}
