// Global allocation functions that count the calls made on a thread that asked to be watched.

#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// A debugger's breakpoint here shows where a counted allocation comes from.
extern "C" __attribute__ ((noinline)) void halvorine_counted_allocation()
{
    // The empty asm counts as a side effect; noinline alone would still let the compiler drop
    // calls to a function that does nothing.
    asm volatile ("");
}

namespace
{
    // Both are per thread, so allocations on other threads leave the count alone, even while this
    // one is watched.
    thread_local bool watching = false;
    thread_local long counted = 0;

    void* allocate (std::size_t size)
    {
        if (watching)
        {
            ++counted;
            halvorine_counted_allocation();
        }
        // malloc (0) may return null, which would look like a failure here; asking for one byte
        // avoids that.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t align)
    {
        if (watching)
        {
            ++counted;
            halvorine_counted_allocation();
        }
        // The size is rounded up to a multiple of the alignment, as aligned_alloc traditionally
        // requires: 100 bytes at alignment 64 become 128.
        const auto a = (std::size_t) align;
        if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
            return p;
        throw std::bad_alloc();
    }
}

// Both allocators hand out memory that std::free can release, so every delete below is the same
// call. New and delete must stay replaced together.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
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

// Whatever the caller allocates to build f comes before watching starts and is not counted.
long allocations::countDuring (const std::function<void()>& f)
{
    counted = 0;
    watching = true;
    f();
    watching = false;
    return counted;
}
