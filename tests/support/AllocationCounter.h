#pragma once

#include <cstddef>

/** Counts the heap allocations made on the calling thread while an instance
    is alive: every operator new and every malloc, calloc, realloc or aligned
    allocation (JUCE's buffers use malloc directly).
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** Allocations and frees counted since construction. */
    std::size_t getAllocations() const noexcept;
    std::size_t getFrees() const noexcept;

private:
    bool wasCounting;
    std::size_t allocationsAtStart;
    std::size_t freesAtStart;
};
