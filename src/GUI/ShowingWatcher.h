#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Tells a display when it comes on screen and when it leaves it: shown means it and every parent
// are visible, inside a window on the desktop that is not minimised. The displays that redraw
// from a timer run their timers (and their analysis) only while shown, so that a hidden page, a
// closed editor or a minimised window costs nothing. The call comes on the message thread, once
// per change, never for the state the display had when the watcher was made.
class ShowingWatcher : private juce::ComponentMovementWatcher
{
public:
    ShowingWatcher (juce::Component& display, std::function<void (bool shown)> onChange);

    bool isShown() const noexcept { return shown; }

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { update(); }
    void componentVisibilityChanged() override { update(); }

    void update();

    juce::Component& display;
    std::function<void (bool)> onChange;
    bool shown;
};
