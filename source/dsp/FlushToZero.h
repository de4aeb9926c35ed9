#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#if defined (__x86_64__) || defined (_M_X64) || defined (__SSE2__)
 #include <xmmintrin.h>
#endif

// While one lives, results too small for a normal float or double are flushed to zero, and such
// inputs read as zero; the mode before is restored when it goes. Without it a decaying filter or
// feedback line ends in denormals, which cost some processors a hundred times a normal number.
// x86-64: MXCSR's flush-to-zero (0x8000) and denormals-are-zero (0x0040) bits, for every vector
// width alike; 64-bit ARM: FPCR's flush-to-zero bit (24), which does both. Elsewhere (WebAssembly
// has no such mode) it does nothing.
class ScopedFlushToZero
{
public:
    ScopedFlushToZero() noexcept : saved (read()) { write (saved | mask); }
    ~ScopedFlushToZero() noexcept { write (saved); }

    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

   #if defined (__x86_64__) || defined (_M_X64) || defined (__SSE2__)
    using Register = uint32_t;
    static constexpr Register mask = 0x8040;
    static Register read() noexcept { return _mm_getcsr(); }
    static void write (Register r) noexcept { _mm_setcsr (r); }
   #elif defined (__aarch64__)
    using Register = uint64_t;
    static constexpr Register mask = Register (1) << 24;
    static Register read() noexcept { Register r; asm volatile ("mrs %0, fpcr" : "=r" (r)); return r; }
    static void write (Register r) noexcept { asm volatile ("msr fpcr, %0" : : "r" (r)); }
   #else
    using Register = uint32_t;
    static constexpr Register mask = 0;
    static Register read() noexcept { return 0; }
    static void write (Register) noexcept {}
   #endif

private:
    const Register saved;
};

// Where the processor has no such mode (WebAssembly), a state that decays (a filter's, an
// average's) is flushed by hand as it is stored: below the smallest normal number it becomes
// zero, so it reaches silence instead of lingering among denormals (or circling there for ever,
// as an average that rounds back to itself does), which would cost a tail more than a voice.
// Where the mode exists the value is already flushed: this is the value itself, and compiles
// to nothing.
#if defined (__wasm__)
 #define HALVORINE_FLUSH_BY_HAND 1
#else
 #define HALVORINE_FLUSH_BY_HAND 0
#endif

template <typename T>
inline T flushedByHand (T x) noexcept
{
   #if HALVORINE_FLUSH_BY_HAND
    return std::abs (x) < std::numeric_limits<T>::min() ? T (0) : x;
   #else
    return x;
   #endif
}

// The same for a value whose squares are summed: zero where its square would be flushed (below
// the square root of the smallest normal number), so the sums never gather denormals.
template <typename T>
inline T squaredFlushedByHand (T x) noexcept
{
   #if HALVORINE_FLUSH_BY_HAND
    return std::abs (x) < std::sqrt (std::numeric_limits<T>::min()) ? T (0) : x;
   #else
    return x;
   #endif
}
