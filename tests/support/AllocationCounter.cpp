/*
 * Counts heap allocations and frees on each thread while a ScopedAllocationCounter is alive.
 * Without a sanitizer it replaces the malloc family and every operator new and delete, each
 * forwarding to glibc's __libc_ entry points after bumping thread-local counters. Under a
 * sanitizer it installs the sanitizer's malloc and free hooks instead, and they feed the same
 * counters. The counters only grow while the thread's counting flag is set and are never reset. A
 * counter saves the flag and the totals at construction and restores the flag at destruction, so
 * counters nest, and its getters report differences from its start.
 */
#include "AllocationCounter.h"
#include "SanitizerDetection.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

// AddressSanitizer and ThreadSanitizer bring allocators of their own, which
// replacing malloc here would bypass and corrupt; there the counts come from
// the sanitizer's allocation hooks instead.
#if ORVANTA_ADDRESS_SANITIZER || ORVANTA_THREAD_SANITIZER
#define ORVANTA_COUNT_THROUGH_SANITIZER_HOOKS 1
#else
#define ORVANTA_COUNT_THROUGH_SANITIZER_HOOKS 0
#endif

#if ! ORVANTA_COUNT_THROUGH_SANITIZER_HOOKS
// glibc's own entry points, which the replacements below forward to.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

#endif

namespace
{
    // Thread-locals of the executable itself use static TLS, so touching them
    // from inside malloc never allocates.
    thread_local bool counting = false;
    // Per thread, so a counter sees only the calls of the thread that made it.
    thread_local std::size_t allocations = 0;
    thread_local std::size_t frees = 0;

    inline void noteAllocation() noexcept
    {
        // A realloc counts as one allocation whether it grows, shrinks or starts from null.
        if (counting)
            ++allocations;
    }

    inline void noteFree (void* p) noexcept
    {
        // free(nullptr) does nothing, so it is not counted either.
        if (counting && p != nullptr)
            ++frees;
    }
}

#if ORVANTA_COUNT_THROUGH_SANITIZER_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
    void onSanitizerMalloc (const volatile void*, std::size_t) noexcept { noteAllocation(); }
    void onSanitizerFree (const volatile void* p) noexcept { noteFree (const_cast<void*> (p)); }

    // Installed before main, so the first counter already sees everything.
    [[maybe_unused]] const int sanitizerHooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
}
#else
namespace
{
    void* allocateOrNull (std::size_t size) noexcept
    {
        noteAllocation();
        // A zero-byte new still needs a distinct, non-null pointer; a null from __libc_malloc(0)
        // would otherwise be taken for failure and throw.
        return __libc_malloc (size == 0 ? 1 : size);
    }

    void* allocateOrThrow (std::size_t size)
    {
        if (void* p = allocateOrNull (size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::size_t alignment)
    {
        noteAllocation();

        if (void* p = __libc_memalign (alignment, size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void freeCounted (void* p) noexcept
    {
        noteFree (p);
        __libc_free (p);
    }
}

//==============================================================================
extern "C"
{
    // The size is passed on unchanged, so malloc(0) keeps glibc's own behaviour; only operator new
    // turns 0 into 1.
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }
    void* calloc (std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (n, size);
    }
    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }
    void* memalign (std::size_t a, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (a, size);
    }
    void* aligned_alloc (std::size_t a, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (a, size);
    }
    void free (void* p) { freeCounted (p); }

    // On failure *out is left untouched and only the error number comes back.
    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        void* p = __libc_memalign (alignment, size);

        if (p == nullptr)
            return 12; // ENOMEM

        *out = p;
        return 0;
    }
}

// Every form of new goes through one of the counting helpers, so each is counted exactly once.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, (std::size_t) a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }

// The size and alignment arguments are dropped, because __libc_free needs neither.
void operator delete (void* p) noexcept { freeCounted (p); }
void operator delete[] (void* p) noexcept { freeCounted (p); }
void operator delete (void* p, std::size_t) noexcept { freeCounted (p); }
void operator delete[] (void* p, std::size_t) noexcept { freeCounted (p); }
void operator delete (void* p, std::align_val_t) noexcept { freeCounted (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { freeCounted (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { freeCounted (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { freeCounted (p); }
#endif

//==============================================================================
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : wasCounting (counting), allocationsAtStart (allocations), freesAtStart (frees)
{
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept
{
    // Restoring rather than clearing keeps an outer counter counting after an inner one ends.
    counting = wasCounting;
}

// Unsigned differences from the start. For example, a thread total of 10 at construction and 13
// now gives 3.
std::size_t ScopedAllocationCounter::getAllocations() const noexcept { return allocations - allocationsAtStart; }
std::size_t ScopedAllocationCounter::getFrees() const noexcept { return frees - freesAtStart; }
