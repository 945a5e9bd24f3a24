#include "App/Quit/WindowSystemWatcher.h"

#include "support/DesktopWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The window's position is taken as seen only while its native window is there: one destroyed by
// another client is told apart from one on the screen, with no error ending the process.
TEST (WindowSystemWatcher, TellsWhetherAWindowsNativeWindowIsStillThere)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the test needs an X display (the test command starts one)";
    juce::ScopedJuceInitialiser_GUI gui;
    testsupport::tolerateXErrorsAsTheAppDoes();
    testsupport::ForeignWindows windows;
    ASSERT_TRUE (windows.isOpen());

    juce::Component window;
    window.setBounds (100, 80, 200, 150);
    EXPECT_TRUE (WindowSystemWatcher::nativeWindowIsThere (window)) << "a window with no native window lost none";

    window.addToDesktop (0);
    ASSERT_NE (window.getPeer(), nullptr);
    EXPECT_TRUE (WindowSystemWatcher::nativeWindowIsThere (window));

    windows.destroy ((unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle());
    EXPECT_FALSE (WindowSystemWatcher::nativeWindowIsThere (window));
}
