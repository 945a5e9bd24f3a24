#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "PluginEditor/StrandedWindowEvents.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
::Display* frameworkDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
} // namespace

StrandedWindowEvents::StrandedWindowEvents (juce::Component& onWindow)
    : refresh (&onWindow, [this] { refreshed(); })
{
}

StrandedWindowEvents::~StrandedWindowEvents()
{
    cancelPendingUpdate();
}

void StrandedWindowEvents::refreshed()
{
    // Only what was read already: no call to the server, and the refresh goes on at once. The
    // events are handled from the message loop, as the framework's own reading does, not in the
    // middle of this window's refresh.
    if (auto* display = frameworkDisplay(); display != nullptr && juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0)
        triggerAsyncUpdate();
}

void StrandedWindowEvents::handleAsyncUpdate()
{
    // The framework's reader of the connection handles every event queued and returns.
    if (auto* display = frameworkDisplay())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
}
