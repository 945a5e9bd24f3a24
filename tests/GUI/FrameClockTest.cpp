#include "GUI/FrameClock.h"

#include "GUI/ControlWindow.h"

#include <gtest/gtest.h>


namespace
{
// Frames at the display's refreshes: one whenever a period has passed, a second one now and
// then when the refresh is slower than the frames, none to catch up after a stall.
TEST (FrameClockTest, FramesKeepTheirRateWhateverTheRefreshRate)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component display;
    int frames = 0;
    FrameTicker ticker (display, 16, [&] { ++frames; });

    struct Case
    {
        double refreshMs;
        int framesInASecond;
    };
    // The first frame at once, then 62.5 a second.
    for (const auto& c : { Case { 10.0, 63 }, Case { 1000.0 / 60.0, 63 }, Case { 1000.0 / 144.0, 63 }, Case { 16.0, 63 } })
    {
        ticker.stop();
        ticker.start();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        frames = 0;
        for (double t = 0.0; t < 1000.0; t += c.refreshMs)
            ticker.refreshed (start + t);
        EXPECT_NEAR (frames, c.framesInASecond, 1) << "refresh every " << c.refreshMs << " ms";
    }

    // A stall of half a second: the frames go on from there, without a burst.
    ticker.stop();
    ticker.start();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    frames = 0;
    ticker.refreshed (start);
    EXPECT_EQ (frames, 1);
    ticker.refreshed (start + 500.0);
    EXPECT_EQ (frames, 2);
    ticker.refreshed (start + 500.0);
    EXPECT_EQ (frames, 2);

    FrameTicker never (display, 0, [] {});
    never.start();
    EXPECT_FALSE (never.isRunning());
}

// On a window the frames come by themselves, with its refreshes; stopped, a display gets none.
TEST (FrameClockTest, DisplaysOnAWindowGetFramesUntilStopped)
{
    juce::ScopedJuceInitialiser_GUI gui;
    guitest::ControlWindow window;
    ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb";
    juce::Component first, second;
    window.add (first, { 0, 0, 10, 10 });
    window.add (second, { 20, 0, 10, 10 });
    int a = 0, b = 0;
    FrameTicker one (first, 16, [&] { ++a; });
    FrameTicker two (second, 33, [&] { ++b; });
    EXPECT_FALSE (one.isRunning());
    one.start();
    two.start();
    EXPECT_TRUE (one.isRunning());
    EXPECT_EQ (one.getPeriodMs(), 16);

    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return a >= 20 && b >= 5; }));

    // Stopped, one gets no frame more while the other's frames go on with the refreshes.
    one.stop();
    EXPECT_FALSE (one.isRunning());
    const auto stoppedAt = a;
    const auto otherAt = b;
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return b >= otherAt + 3; }));
    EXPECT_EQ (a, stoppedAt);
}
} // namespace
