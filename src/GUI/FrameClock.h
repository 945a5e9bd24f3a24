#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The frame timer of a display that redraws from one. Its frames come with the window's own
// display refresh (the framework repaints the window there anyway), one frame whenever a whole
// period has passed, so a display adds no wake-ups of its own and all displays of a window look
// at their levels together. A refresh slower than the frame rate gets a second frame now and then,
// so the frames keep their rate on average; after a stall they go on without catching up.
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
    juce::Component& display;
    const int periodMs;
    std::function<void()> onFrame;
    std::unique_ptr<juce::VBlankAttachment> refresh;
    double nextFrameMs = 0.0;
};
