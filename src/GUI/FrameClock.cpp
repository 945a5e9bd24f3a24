#include "GUI/FrameClock.h"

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

void FrameTicker::start()
{
    if (refresh != nullptr || periodMs <= 0)
        return;
    // The first frame at the next refresh.
    nextFrameMs = juce::Time::getMillisecondCounterHiRes();
    refresh = std::make_unique<juce::VBlankAttachment> (&display, [this] { refreshed (juce::Time::getMillisecondCounterHiRes()); });
}

void FrameTicker::stop()
{
    refresh.reset();
}

void FrameTicker::refreshed (double nowMs)
{
    if (nowMs < nextFrameMs)
        return;

    onFrame();
    nextFrameMs += periodMs;
    if (nowMs >= nextFrameMs && refresh != nullptr)
    {
        // A refresh slower than the frames: a second one keeps the rate.
        onFrame();
        nextFrameMs += periodMs;
    }
    if (nowMs >= nextFrameMs)
        nextFrameMs = nowMs + periodMs;
}
