#pragma once

// Several sines or hyperbolic tangents (and, in single precision, arc tangents, sines and
// cosines) at once, each as close to the exact value as the C library's: SLEEF's vectorised
// functions where the build has them, otherwise the C library itself. The widest path the
// processor runs is chosen once, when the library is loaded: AVX-512, else AVX2 with FMA, else
// SSE2 (which SLEEF itself may run with newer instructions), else one value at a time. The same
// inputs on the same machine always give the same results.
// For a loop the compiler vectorises on its own: clones of the function for AVX-512, AVX2 and
// plain x86-64, the processor's best chosen when the library loads. The arithmetic is the same
// in every clone (no fused multiply-add), so are the results.
#if defined (__GNUC__) && ! defined (__clang__) && defined (__x86_64__)
 #define HALVORINE_VECTOR_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define HALVORINE_VECTOR_CLONES
#endif

namespace vectormath
{
    enum class Path { scalar, sse2, avx2, avx512 };

    Path fastestPath() noexcept;
    bool hasPath (Path) noexcept;    // whether this build and processor can run it

    // out[i] = sin (2 pi phase[i]), for n values (n may be anything from 0 up).
    void sinTwoPi (const double* phase, double* out, int n) noexcept;
    // out[i] = tanh (x[i]); out may be x.
    void tanh (const double* x, double* out, int n) noexcept;

    // Single precision, for the spectral frames: out[i] = atan2 (y[i], x[i]); sines[i] =
    // sin (x[i]) and cosines[i] = cos (x[i]).
    void atan2 (const float* y, const float* x, float* out, int n) noexcept;
    void sinCos (const float* x, float* sines, float* cosines, int n) noexcept;

    // The same on a path chosen by the caller (which must be available): for the tests.
    void sinTwoPi (const double* phase, double* out, int n, Path) noexcept;
    void tanh (const double* x, double* out, int n, Path) noexcept;
    void atan2 (const float* y, const float* x, float* out, int n, Path) noexcept;
    void sinCos (const float* x, float* sines, float* cosines, int n, Path) noexcept;
}
