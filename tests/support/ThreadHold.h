#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <functional>

namespace testsupport
{
// Drops the owner of a running thread while the thread is held where it is for holdMs, as a
// loaded machine holds a thread it does not run (a signal sent to the thread runs a handler that
// sleeps). Success when dropping the owner waited for the thread to run on to its end and killed
// nothing: the framework logs each thread it kills by force, and a killed thread never returns
// from the hold. One hold at a time in the process.
::testing::AssertionResult dropWhileThreadIsHeld (juce::Thread& thread, int holdMs, const std::function<void()>& dropOwner);
} // namespace testsupport
