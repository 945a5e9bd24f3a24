/*
 * Turns display refreshes into frames. FrameTicker counts whole periods on the millisecond clock
 * and calls its callback when a refresh lands in a later period. ShownFrames starts or stops that
 * ticker as the display shows or hides, then passes the change on.
 */
#include "GUI/FrameClock.h"

#include <cmath>

FrameTicker::FrameTicker (juce::Component& d, int period, std::function<void()> frame)
    : display (d),
      periodMs (period),
      onFrame (std::move (frame))
{
}

FrameTicker::~FrameTicker()
{
    stop();
}

juce::int64 FrameTicker::slotAt (double nowMs) const noexcept
{
    // Slot n covers n·period up to (n+1)·period ms; with a 33 ms period, 100 ms falls in slot 3.
    return (juce::int64) std::floor (nowMs / periodMs);
}

void FrameTicker::start()
{
    if (refresh != nullptr || periodMs <= 0)
        return;
    // The first frame at the next refresh.
    lastSlot = slotAt (juce::Time::getMillisecondCounterHiRes()) - 1;
    refresh = std::make_unique<juce::VBlankAttachment> (&display, [this] { refreshed (juce::Time::getMillisecondCounterHiRes()); });
}

void FrameTicker::stop()
{
    refresh.reset();
}

void FrameTicker::refreshed (double nowMs)
{
    const auto slot = slotAt (nowMs);
    // With period 33 and last slot 3, a refresh at 140 ms is slot 4 and gets one frame, and at 170
    // ms it is slot 5 and gets two; a jump of 3 or more still gets one.
    const auto due = slot - lastSlot;
    if (due <= 0)
        return;
    lastSlot = slot;

    onFrame();
    // A refresh slower than the frames: a second one keeps the rate; more would be a burst.
    if (due == 2 && refresh != nullptr)
        onFrame();
}

ShownFrames::ShownFrames (juce::Component& display, int periodMs, std::function<void()> onFrame,
                          std::function<void (bool)> onShowing)
    : ticker (display, periodMs, std::move (onFrame)),
      onShowingChanged (std::move (onShowing)),
      showing (display, [this] (bool shown)
               {
                   if (shown)
                       ticker.start();
                   else
                       ticker.stop();
                   if (onShowingChanged != nullptr)
                       onShowingChanged (shown);
               })
{
}
