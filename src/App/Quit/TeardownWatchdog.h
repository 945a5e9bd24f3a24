#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the process when the app's shutdown, begun once the session was saved (or its failure
// said), has not returned within a few seconds: the framework closes a JACK device on the message
// thread and waits for the server as long as it takes, for good on a hung server. No thread is
// stopped; the whole process ends, with the exit status the app holds then (that of its last
// save), after one line that says so and whether the session is saved. The line is written
// without stdio, whose locks a main thread stuck writing to the standard error would hold, and
// given up where the standard error takes nothing within a moment.
class TeardownWatchdog
{
public:
    static constexpr auto bound = std::chrono::seconds (3);

    // Armed at once. exitStatus is read when the bound has passed: 0 where the session is saved.
    TeardownWatchdog (const juce::String& appName, const std::atomic<int>& exitStatus);
    // The shutdown returned in time: nothing happens.
    ~TeardownWatchdog();

    TeardownWatchdog (const TeardownWatchdog&) = delete;
    TeardownWatchdog& operator= (const TeardownWatchdog&) = delete;

private:
    [[noreturn]] void endTheProcess() const;

    const std::atomic<int>& status;
    const std::string lineWhenSaved, lineWhenNotSaved;
    std::mutex mutex;
    std::condition_variable returned;
    bool hasReturned = false;
    std::thread thread;
};
