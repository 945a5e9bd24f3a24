#include "support/RealtimeGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace
{
// Keeps the compiler from eliding an allocation whose result is never used.
void keep (const void* p) { asm volatile ("" : : "g"(p) : "memory"); }
} // namespace

// The guard is only as good as what it sees: JUCE's buffers allocate through malloc, not
// operator new, and a resized AudioBuffer on the audio thread is the usual way to allocate there.
TEST (RealtimeGuard, CatchesEveryKindOfHeapAllocation)
{
    struct Case
    {
        const char* name;
        std::function<void()> allocate;
    };
    const Case cases[] = {
        { "operator new", [] { auto p = std::make_unique<double> (1.0); keep (p.get()); } },
        { "operator new[]", [] { auto p = std::make_unique<double[]> (64); keep (p.get()); } },
        { "std::vector growth", [] { std::vector<double> v; v.resize (64); keep (v.data()); } },
        { "AudioBuffer resize",
          [] {
              juce::AudioBuffer<double> b;
              b.setSize (2, 64);
              keep (b.getReadPointer (0));
          } },
        { "HeapBlock calloc", [] { juce::HeapBlock<double> h; h.calloc (64); keep (h.get()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NONFATAL_FAILURE (
            {
                testsupport::RealtimeGuard guard;
                c.allocate();
            },
            "heap allocation");
    }
}

TEST (RealtimeGuard, StaysQuietWithoutAllocation)
{
    juce::AudioBuffer<double> buffer (2, 256);
    {
        testsupport::RealtimeGuard guard;
        // Shrinking without reallocation reuses the storage.
        buffer.setSize (1, 100, false, false, true);
        buffer.clear();
    }
    EXPECT_EQ (buffer.getNumSamples(), 100);
}

// A lock on the audio thread can wait on any other thread that holds it; the framework's and the
// standard library's locks all have to show.
TEST (RealtimeGuard, CatchesEveryKindOfLock)
{
    juce::CriticalSection criticalSection;
    juce::ReadWriteLock readWriteLock;
    std::mutex mutex;
    std::shared_mutex sharedMutex;
    // A reader lock allocates its record of the thread the first time; that is not what is tested.
    {
        const juce::ScopedReadLock warmUp (readWriteLock);
    }

    struct Case
    {
        const char* name;
        std::function<void()> lock;
    };
    const Case cases[] = {
        { "juce::CriticalSection", [&] { const juce::ScopedLock l (criticalSection); } },
        { "juce::ReadWriteLock read", [&] { const juce::ScopedReadLock l (readWriteLock); } },
        { "std::mutex", [&] { const std::lock_guard<std::mutex> l (mutex); } },
        { "std::shared_mutex shared", [&] { const std::shared_lock<std::shared_mutex> l (sharedMutex); } },
        { "std::shared_mutex unique", [&] { const std::unique_lock<std::shared_mutex> l (sharedMutex); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NONFATAL_FAILURE (
            {
                testsupport::RealtimeGuard guard;
                c.lock();
            },
            "lock(s) taken");
    }
}
