#pragma once

#include "GUI/ShowingWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The frame timer of a display that redraws from one. Its frames come with the window's own
// display refresh (the framework repaints the window there anyway): a refresh gets a frame when
// it is the first after a multiple of the period on the millisecond clock, so a display adds no
// wake-ups of its own, the frames keep their rate whatever the refresh rate, and all displays of
// one period look at their levels in the same refresh. A refresh slower than the frame rate gets
// a second frame now and then; after a stall the frames go on without catching up.
// Message thread only; it runs while started and the display is on a window.
class FrameTicker
{
public:
    // A period of 0 or less never runs.
    FrameTicker (juce::Component& display, int periodMs, std::function<void()> onFrame);
    ~FrameTicker();

    FrameTicker (const FrameTicker&) = delete;
    FrameTicker& operator= (const FrameTicker&) = delete;

    void start();
    void stop();
    bool isRunning() const noexcept { return refresh != nullptr; }
    int getPeriodMs() const noexcept { return periodMs; }

    // One refresh of the display at this time (ms): the frames that are due.
    void refreshed (double nowMs);

private:
    juce::int64 slotAt (double nowMs) const noexcept;

    juce::Component& display;
    const int periodMs;
    std::function<void()> onFrame;
    std::unique_ptr<juce::VBlankAttachment> refresh;
    juce::int64 lastSlot = 0;
};

// A display's frames while it is on screen: its frame ticker, started and stopped as the display
// comes on and leaves the screen. The display hears of each change after its frames do.
class ShownFrames
{
public:
    ShownFrames (juce::Component& display, int periodMs, std::function<void()> onFrame,
                 std::function<void (bool shown)> onShowingChanged = {});

    bool isShown() const noexcept { return showing.isShown(); }
    const FrameTicker& getTicker() const noexcept { return ticker; }

private:
    FrameTicker ticker;
    std::function<void (bool)> onShowingChanged;
    ShowingWatcher showing;
};
