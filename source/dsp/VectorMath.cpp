#include "VectorMath.h"

#include <cmath>
#include <initializer_list>

#if HALVORINE_HAVE_SLEEF && defined (__x86_64__)
 #include <immintrin.h>
 #include <sleef.h>

 // SLEEF declares its 256-bit functions only where the whole file is compiled for AVX; these two
 // run only after the processor said it has AVX2 and FMA.
 extern "C" __m256d Sleef_sind4_u10avx2 (__m256d);
 extern "C" __m512d Sleef_sind8_u10avx512f (__m512d);
 #define HALVORINE_VECTOR_PATHS 1
#else
 #define HALVORINE_VECTOR_PATHS 0
#endif

namespace vectormath
{
namespace
{
    // 2 pi times the phase: the same single rounding as the scalar 2.0 * M_PI * phase.
    constexpr double twoPi = 2.0 * M_PI;

    void sinScalar (const double* phase, double* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = std::sin (twoPi * phase[i]);
    }

   #if HALVORINE_VECTOR_PATHS
    // Two lanes through SLEEF's own dispatcher; an odd last value through a padded pair.
    void sinSse2 (const double* phase, double* out, int n) noexcept
    {
        const __m128d s = _mm_set1_pd (twoPi);
        int i = 0;
        for (; i + 2 <= n; i += 2)
            _mm_storeu_pd (out + i, Sleef_sind2_u10 (_mm_mul_pd (_mm_loadu_pd (phase + i), s)));
        if (i < n)
        {
            double last[2] = { phase[i], 0.0 }, result[2];
            _mm_storeu_pd (result, Sleef_sind2_u10 (_mm_mul_pd (_mm_loadu_pd (last), s)));
            out[i] = result[0];
        }
    }

    // Four lanes; the rest (up to three) through a padded quadruple.
    __attribute__ ((target ("avx2,fma"))) void quads (const double* x, double* out, int n) noexcept
    {
        const __m256d s = _mm256_set1_pd (twoPi);
        int i = 0;
        for (; i + 4 <= n; i += 4)
            _mm256_storeu_pd (out + i, Sleef_sind4_u10avx2 (_mm256_mul_pd (_mm256_loadu_pd (x + i), s)));
        if (i < n)
        {
            double rest[4] = { 0.0, 0.0, 0.0, 0.0 }, result[4];
            for (int k = 0; k < n - i; ++k)
                rest[k] = x[i + k];
            _mm256_storeu_pd (result, Sleef_sind4_u10avx2 (_mm256_mul_pd (_mm256_loadu_pd (rest), s)));
            for (int k = 0; k < n - i; ++k)
                out[i + k] = result[k];
        }
    }

    // Eight lanes; the rest through a padded octuple.
    __attribute__ ((target ("avx512f"))) void octuples (const double* x, double* out, int n) noexcept
    {
        const __m512d s = _mm512_set1_pd (twoPi);
        int i = 0;
        for (; i + 8 <= n; i += 8)
            _mm512_storeu_pd (out + i, Sleef_sind8_u10avx512f (_mm512_mul_pd (_mm512_loadu_pd (x + i), s)));
        if (i < n)
        {
            double rest[8] = {}, result[8];
            for (int k = 0; k < n - i; ++k)
                rest[k] = x[i + k];
            _mm512_storeu_pd (result, Sleef_sind8_u10avx512f (_mm512_mul_pd (_mm512_loadu_pd (rest), s)));
            for (int k = 0; k < n - i; ++k)
                out[i + k] = result[k];
        }
    }

    void sinAvx512 (const double* phase, double* out, int n) noexcept { octuples (phase, out, n); }
    void sinAvx2 (const double* phase, double* out, int n) noexcept { quads (phase, out, n); }

    bool processorHasAvx2() noexcept
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }

    bool processorHasAvx512() noexcept
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx512f");
    }
   #endif
}

bool hasPath (Path path) noexcept
{
    switch (path)
    {
       #if HALVORINE_VECTOR_PATHS
        case Path::avx512: return processorHasAvx512();
        case Path::avx2: return processorHasAvx2();
        case Path::sse2: return true;
       #else
        case Path::avx512: case Path::avx2: case Path::sse2: return false;
       #endif
        case Path::scalar: return true;
    }
    return false;
}

namespace
{
    Path findFastestPath() noexcept
    {
        for (auto path : { Path::avx512, Path::avx2, Path::sse2 })
            if (hasPath (path))
                return path;
        return Path::scalar;
    }

    // Chosen when the library is loaded, so the audio thread never waits on a first-call guard.
    const Path chosenPath = findFastestPath();
}

Path fastestPath() noexcept { return chosenPath; }

void sinTwoPi (const double* phase, double* out, int n, Path path) noexcept
{
    switch (path)
    {
       #if HALVORINE_VECTOR_PATHS
        case Path::avx512: sinAvx512 (phase, out, n); return;
        case Path::avx2: sinAvx2 (phase, out, n); return;
        case Path::sse2: sinSse2 (phase, out, n); return;
       #endif
        default: sinScalar (phase, out, n); return;
    }
}

void sinTwoPi (const double* phase, double* out, int n) noexcept { sinTwoPi (phase, out, n, fastestPath()); }
}
