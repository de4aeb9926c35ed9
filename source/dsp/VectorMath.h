#pragma once

#include "Isa.h"

// Several sines or hyperbolic tangents (and, in single precision, arc tangents, sines and
// cosines) at once: SLEEF's vectorised functions, one set per instruction-set path (AVX-512,
// AVX2 with FMA, SSE2; AdvSIMD on 64-bit ARM), where the build has them; on the scalar path, or without SLEEF, the C
// library itself, one value at a time, in double precision. The same inputs on the same path
// always give the same results.
namespace vectormath
{
    using Path = isa::Path;

    // The whole number nearest x, ties to even (std::nearbyint in the default rounding), for |x|
    // below 2^51: by the rounding of adding and taking away 1.5 x 2^52, inline on every path
    // (SSE2 has no rounding instruction) and vectorised with the loop around it.
    inline double nearestWhole (double x) noexcept
    {
        constexpr double roundingShift = 0x1.8p52;
        return (x + roundingShift) - roundingShift;
    }

    // out[i] = sin (2 pi phase[i]), for n values (n may be anything from 0 up), each as close to
    // the exact value as the C library's: for sines whose rounding would feed back into a phase
    // or a position.
    void sinTwoPi (const double* phase, double* out, int n) noexcept;

    // out[i] = cos (x[i]), as close as the C library's; out may be x.
    void cos (const double* x, double* out, int n) noexcept;

    // The same in single precision, twice the lanes for the price: the phase's whole turns are
    // taken off exactly in double precision, and the sine of the rest is taken in single
    // precision, within 2e-7 of the exact value. For sines nothing feeds back from. out may be
    // phase.
    void sinTwoPiSingle (const double* phase, double* out, int n) noexcept;

    // out[i] = tanh (x[i]) in single precision (within 2e-7 of the exact value), for an output
    // that nothing feeds back from; out may be x.
    void tanhSingle (const double* x, double* out, int n) noexcept;

    // Single precision, for the spectral frames: out[i] = atan2 (y[i], x[i]); sines[i] =
    // sin (x[i]) and cosines[i] = cos (x[i]).
    void atan2 (const float* y, const float* x, float* out, int n) noexcept;
    void sinCos (const float* x, float* sines, float* cosines, int n) noexcept;

    // What WebAssembly's SIMD path computes where no library vectorises for it: the two
    // single-precision functions, sin (2 pi phase) and tanh, and the spectral frames' sines,
    // cosines and arc tangents of floats, all in double precision by series in the compiler's
    // own vectors, within a few units in the last place of a double (far inside single
    // precision's 2e-7, and the floats rounded once). Built everywhere, so the tests check them
    // natively too. sinCos is for arguments within a few turns (it takes off whole quarter turns
    // in double precision, exact for a float below 2^20).
    namespace portable
    {
        void sinTwoPi (const double* phase, double* out, int n) noexcept;
        void tanh (const double* x, double* out, int n) noexcept;
        void sinCos (const float* x, float* sines, float* cosines, int n) noexcept;
        void atan2 (const float* y, const float* x, float* out, int n) noexcept;
    }

    // The same on a path chosen by the caller (which must be available); the ones above run
    // the active path.
    void sinTwoPi (const double* phase, double* out, int n, Path) noexcept;
    void cos (const double* x, double* out, int n, Path) noexcept;
    void sinTwoPiSingle (const double* phase, double* out, int n, Path) noexcept;
    void tanhSingle (const double* x, double* out, int n, Path) noexcept;
    void atan2 (const float* y, const float* x, float* out, int n, Path) noexcept;
    void sinCos (const float* x, float* sines, float* cosines, int n, Path) noexcept;
}
