#pragma once

#include <juce_core/juce_core.h>

#include <ctime>
#include <pthread.h>

namespace benchsupport
{
inline double clockSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

// The CPU time of every thread of the process so far, user and system.
inline double processCpuSeconds()
{
    return clockSeconds (CLOCK_PROCESS_CPUTIME_ID);
}

// The CPU time of one running thread so far; 0 for one that has not started.
inline double threadCpuSeconds (juce::Thread& thread)
{
    clockid_t clock {};
    if (pthread_getcpuclockid ((pthread_t) thread.getThreadId(), &clock) != 0)
        return 0.0;
    return clockSeconds (clock);
}
} // namespace benchsupport
