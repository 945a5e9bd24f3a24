#pragma once

#include <cstddef>

namespace testsupport
{
// Inside this scope any heap allocation made on the current thread through operator new or the C
// allocator (malloc, calloc, realloc), and any mutex or reader/writer lock it takes, fails the
// running test. Put a unit's process call in it, after the unit has been prepared.
class RealtimeGuard
{
public:
    RealtimeGuard() noexcept;
    ~RealtimeGuard();

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    // Allocations seen on this thread while a guard was open.
    static std::size_t allocationsSoFar() noexcept;

private:
    std::size_t allocationsAtStart;
    std::size_t locksAtStart;
    bool wasActive;
};
} // namespace testsupport
