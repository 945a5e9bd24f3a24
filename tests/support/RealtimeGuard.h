#pragma once

#include <cstddef>

namespace testsupport
{
// Inside this scope any heap allocation made on the current thread through operator new or the C
// allocator (malloc, calloc, realloc) fails the running test. Put a unit's process call in it,
// after the unit has been prepared.
class RealtimeGuard
{
public:
    RealtimeGuard() noexcept;
    ~RealtimeGuard();

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    // Allocations seen on this thread since the guard opened.
    static std::size_t allocationsSoFar() noexcept;

private:
    std::size_t countAtStart;
    bool wasActive;
};
} // namespace testsupport
