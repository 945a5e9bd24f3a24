#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define QUARVO_UNDER_SANITIZER 1
    #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define QUARVO_UNDER_SANITIZER 1
#endif

namespace
{
thread_local bool guardActive = false;
thread_local std::size_t guardedAllocations = 0;
thread_local std::size_t guardedLocks = 0;

void noteAllocation() noexcept
{
    if (guardActive)
        ++guardedAllocations;
}

void noteLock() noexcept
{
    if (guardActive)
        ++guardedLocks;
}

// The implementation the process would have called without the counting one below: the C
// library's, or a sanitizer's interceptor in front of it.
template <typename Function>
Function* nextDefinition (std::atomic<Function*>& slot, const char* name) noexcept
{
    auto* f = slot.load (std::memory_order_relaxed);
    if (f == nullptr)
    {
        f = reinterpret_cast<Function*> (dlsym (RTLD_NEXT, name));
        slot.store (f, std::memory_order_relaxed);
    }
    return f;
}

std::atomic<int (*) (pthread_mutex_t*)> nextMutexLock { nullptr };
std::atomic<int (*) (pthread_rwlock_t*)> nextReadLock { nullptr };
std::atomic<int (*) (pthread_rwlock_t*)> nextWriteLock { nullptr };
} // namespace

// Every blocking lock the framework and the standard library take ends in one of these (JUCE's
// CriticalSection and ReadWriteLock, std::mutex, std::shared_mutex), so counting them here sees
// a lock on the audio thread wherever it is taken.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    noteLock();
    return nextDefinition (nextMutexLock, "pthread_mutex_lock") (mutex);
}
extern "C" int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    noteLock();
    return nextDefinition (nextReadLock, "pthread_rwlock_rdlock") (lock);
}
extern "C" int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    noteLock();
    return nextDefinition (nextWriteLock, "pthread_rwlock_wrlock") (lock);
}

#if QUARVO_UNDER_SANITIZER
// A sanitizer brings its own allocator and must keep it: the allocation functions are not
// replaced, and the sanitizer reports each allocation to the hook instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, std::size_t),
                                                          void (*onFree) (const volatile void*));
namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t) { noteAllocation(); }
void onSanitizerFree (const volatile void*) {}

[[maybe_unused]] const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree) != 0;
} // namespace
#else
// glibc's own allocator entry points, reached from the replacements below.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

namespace
{
void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

// JUCE's containers (HeapBlock, and through it AudioBuffer) allocate with malloc, not operator new,
// so a buffer resized on the audio thread only shows up if the C allocator is counted as well.
extern "C" void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}
extern "C" void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}
extern "C" void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

// Counting replacements of the global allocation functions for the whole test binary.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif

namespace testsupport
{
RealtimeGuard::RealtimeGuard() noexcept
    : allocationsAtStart (guardedAllocations), locksAtStart (guardedLocks), wasActive (guardActive)
{
    guardActive = true;
}

RealtimeGuard::~RealtimeGuard()
{
    const std::size_t allocations = guardedAllocations - allocationsAtStart;
    const std::size_t locks = guardedLocks - locksAtStart;
    guardActive = wasActive;
    if (allocations > 0)
        ADD_FAILURE() << allocations << " heap allocation(s) inside a real-time scope";
    if (locks > 0)
        ADD_FAILURE() << locks << " lock(s) taken inside a real-time scope";
}

std::size_t RealtimeGuard::allocationsSoFar() noexcept
{
    return guardedAllocations;
}
} // namespace testsupport
