#pragma once

#include <juce_core/juce_core.h>

// The thread the preferences and the preset library poll the disk on. It is stopped by asking and
// waiting, never with a time-out: the framework kills a thread that outlasts one, which aborts the
// process, and on a loaded machine nothing bounds how long a thread that is not run takes to end.
// A read of the library under way answers the request within one folder entry.
class FileWatcherThread : public juce::TimeSliceThread
{
public:
    FileWatcherThread() : juce::TimeSliceThread ("File Watcher Thread") {}

    // Before the framework's destructor, which would kill a thread still running after 2 s.
    ~FileWatcherThread() override { stop(); }

    // Asks the thread to end, lets its clients go (waiting for the slice under way) and waits for
    // the thread to end, however long that takes.
    void stop()
    {
        signalThreadShouldExit();
        removeAllClients();
        stopThread (-1);
    }

    JUCE_DECLARE_NON_COPYABLE (FileWatcherThread)
};
