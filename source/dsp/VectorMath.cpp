#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if HALVORINE_HAVE_SLEEF && HALVORINE_ISA_PATHS
 #include <immintrin.h>
 #include <sleef.h>

 // SLEEF declares its 256- and 512-bit functions only where the whole file is compiled for AVX;
 // these run only after the processor said it has AVX2 and FMA, or AVX-512. The SSE2 path calls
 // SLEEF's SSE2 functions by name, not its own choice among the 128-bit ones, so the path
 // computes the same on every processor.
 extern "C" __m256d Sleef_sind4_u10avx2 (__m256d);
 extern "C" __m256d Sleef_cosd4_u10avx2 (__m256d);
 extern "C" __m512d Sleef_sind8_u10avx512f (__m512d);
 extern "C" __m512d Sleef_cosd8_u10avx512f (__m512d);
 extern "C" __m256 Sleef_sinf8_u10avx2 (__m256);
 extern "C" __m256 Sleef_cosf8_u10avx2 (__m256);
 extern "C" __m256 Sleef_atan2f8_u10avx2 (__m256, __m256);
 extern "C" __m256 Sleef_sinpif8_u05avx2 (__m256);
 extern "C" __m256 Sleef_tanhf8_u10avx2 (__m256);
 extern "C" __m512 Sleef_sinf16_u10avx512f (__m512);
 extern "C" __m512 Sleef_cosf16_u10avx512f (__m512);
 extern "C" __m512 Sleef_atan2f16_u10avx512f (__m512, __m512);
 extern "C" __m512 Sleef_sinpif16_u05avx512f (__m512);
 extern "C" __m512 Sleef_tanhf16_u10avx512f (__m512);
 #define HALVORINE_VECTOR_PATHS 1
#else
 #define HALVORINE_VECTOR_PATHS 0
#endif

#if HALVORINE_HAVE_SLEEF && HALVORINE_ISA_NEON
 #include <arm_neon.h>
 #include <sleef.h>
 #define HALVORINE_NEON_FUNCTIONS 1
#else
 #define HALVORINE_NEON_FUNCTIONS 0
#endif

namespace vectormath
{
namespace
{
    // 2 pi times the phase: the same single rounding as the scalar 2.0 * M_PI * phase.
    constexpr double twoPi = 2.0 * M_PI;

    // Single precision: sin, cos, atan2 (a, b), sin (pi x), tanh.
    enum class FloatFunction { sin, cos, atan2, sinPi, tanh };

    // Double precision: sin (2 pi x), cos (x) or tanh (x).
    enum class DoubleFunction { sinTwoPi, cos, tanh };

    void doublesScalar (DoubleFunction f, const double* x, double* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            switch (f)
            {
                case DoubleFunction::sinTwoPi: out[i] = std::sin (twoPi * x[i]); break;
                case DoubleFunction::cos:      out[i] = std::cos (x[i]); break;
                case DoubleFunction::tanh:     out[i] = std::tanh (x[i]); break;
            }
        }
    }

    float floatScalar (FloatFunction f, float a, float b) noexcept
    {
        switch (f)
        {
            case FloatFunction::sin:   return std::sin (a);
            case FloatFunction::cos:   return std::cos (a);
            case FloatFunction::atan2: return std::atan2 (a, b);
            case FloatFunction::sinPi: return (float) std::sin (M_PI * (double) a);
            case FloatFunction::tanh:  return std::tanh (a);
        }
        return 0.0f;
    }

   #if HALVORINE_VECTOR_PATHS || HALVORINE_NEON_FUNCTIONS
    // Single precision four lanes at a time (SSE2, AdvSIMD): apply (x, y, out) takes four values
    // of each argument and writes four results. Whole vectors straight from the arrays (zeros
    // for a missing second argument); the last, short one through a padded copy.
    template <typename Apply>
    void inFours (const float* a, const float* b, float* out, int n, Apply apply) noexcept
    {
        static constexpr float zeros[4] {};
        int i = 0;
        for (; i + 4 <= n; i += 4)
            apply (a + i, b != nullptr ? b + i : zeros, out + i);
        if (i < n)
        {
            float x[4] = {}, y[4] = {}, result[4];
            const int count = n - i;
            for (int k = 0; k < count; ++k)
            {
                x[k] = a[i + k];
                y[k] = b != nullptr ? b[i + k] : 0.0f;
            }
            apply (x, y, result);
            for (int k = 0; k < count; ++k)
                out[i + k] = result[k];
        }
    }
   #endif

   #if HALVORINE_VECTOR_PATHS
    // Whole vectors straight from the arrays; the last, short one through a padded copy (or,
    // with AVX-512, a masked load and store). Padding lanes are zero and their results unused.
    // sin (2 pi x) or cos (x); the vector paths never take a double tanh.
    inline __m128d applySse2 (DoubleFunction f, __m128d v) noexcept
    {
        return f == DoubleFunction::cos ? Sleef_cosd2_u10sse2 (v) : Sleef_sind2_u10sse2 (_mm_mul_pd (v, _mm_set1_pd (twoPi)));
    }

    void doublesSse2 (DoubleFunction f, const double* x, double* out, int n) noexcept
    {
        int i = 0;
        for (; i + 2 <= n; i += 2)
            _mm_storeu_pd (out + i, applySse2 (f, _mm_loadu_pd (x + i)));
        if (i < n)
            _mm_store_sd (out + i, applySse2 (f, _mm_load_sd (x + i)));
    }

    __attribute__ ((target ("avx2,fma"))) inline __m256d applyAvx2 (DoubleFunction f, __m256d v) noexcept
    {
        return f == DoubleFunction::cos ? Sleef_cosd4_u10avx2 (v) : Sleef_sind4_u10avx2 (_mm256_mul_pd (v, _mm256_set1_pd (twoPi)));
    }

    __attribute__ ((target ("avx2,fma"))) void doublesAvx2 (DoubleFunction f, const double* x, double* out, int n) noexcept
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            _mm256_storeu_pd (out + i, applyAvx2 (f, _mm256_loadu_pd (x + i)));
        if (i < n)
        {
            const int count = n - i;
            const __m256i lanes = _mm256_cmpgt_epi64 (_mm256_set1_epi64x (count), _mm256_setr_epi64x (0, 1, 2, 3));
            _mm256_maskstore_pd (out + i, lanes, applyAvx2 (f, _mm256_maskload_pd (x + i, lanes)));
        }
    }

    __attribute__ ((target ("avx512f"))) inline __m512d applyAvx512 (DoubleFunction f, __m512d v) noexcept
    {
        return f == DoubleFunction::cos ? Sleef_cosd8_u10avx512f (v) : Sleef_sind8_u10avx512f (_mm512_mul_pd (v, _mm512_set1_pd (twoPi)));
    }

    __attribute__ ((target ("avx512f"))) void doublesAvx512 (DoubleFunction f, const double* x, double* out, int n) noexcept
    {
        int i = 0;
        for (; i + 8 <= n; i += 8)
            _mm512_storeu_pd (out + i, applyAvx512 (f, _mm512_loadu_pd (x + i)));
        if (i < n)
        {
            const auto lanes = (__mmask8) ((1u << (n - i)) - 1u);
            _mm512_mask_storeu_pd (out + i, lanes, applyAvx512 (f, _mm512_maskz_loadu_pd (lanes, x + i)));
        }
    }

    // Single precision, the same way.
    inline __m128 applySse2 (FloatFunction f, __m128 x, __m128 y) noexcept
    {
        switch (f)
        {
            case FloatFunction::sin:   return Sleef_sinf4_u10sse2 (x);
            case FloatFunction::cos:   return Sleef_cosf4_u10sse2 (x);
            case FloatFunction::atan2: return Sleef_atan2f4_u10sse2 (x, y);
            case FloatFunction::sinPi: return Sleef_sinpif4_u05sse2 (x);
            case FloatFunction::tanh:  return Sleef_tanhf4_u10sse2 (x);
        }
        return x;
    }

    void floatsSse2 (FloatFunction f, const float* a, const float* b, float* out, int n) noexcept
    {
        inFours (a, b, out, n, [f] (const float* x, const float* y, float* o)
        {
            _mm_storeu_ps (o, applySse2 (f, _mm_loadu_ps (x), _mm_loadu_ps (y)));
        });
    }

    __attribute__ ((target ("avx2,fma"))) inline __m256 applyAvx2 (FloatFunction f, __m256 x, __m256 y) noexcept
    {
        switch (f)
        {
            case FloatFunction::sin:   return Sleef_sinf8_u10avx2 (x);
            case FloatFunction::cos:   return Sleef_cosf8_u10avx2 (x);
            case FloatFunction::atan2: return Sleef_atan2f8_u10avx2 (x, y);
            case FloatFunction::sinPi: return Sleef_sinpif8_u05avx2 (x);
            case FloatFunction::tanh:  return Sleef_tanhf8_u10avx2 (x);
        }
        return x;
    }

    __attribute__ ((target ("avx2,fma"))) void floatsAvx2 (FloatFunction f, const float* a, const float* b, float* out, int n) noexcept
    {
        int i = 0;
        for (; i + 8 <= n; i += 8)
            _mm256_storeu_ps (out + i, applyAvx2 (f, _mm256_loadu_ps (a + i), b != nullptr ? _mm256_loadu_ps (b + i) : _mm256_setzero_ps()));
        if (i < n)
        {
            const __m256i lanes = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (n - i), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
            const __m256 y = b != nullptr ? _mm256_maskload_ps (b + i, lanes) : _mm256_setzero_ps();
            _mm256_maskstore_ps (out + i, lanes, applyAvx2 (f, _mm256_maskload_ps (a + i, lanes), y));
        }
    }

    __attribute__ ((target ("avx512f"))) inline __m512 applyAvx512 (FloatFunction f, __m512 x, __m512 y) noexcept
    {
        switch (f)
        {
            case FloatFunction::sin:   return Sleef_sinf16_u10avx512f (x);
            case FloatFunction::cos:   return Sleef_cosf16_u10avx512f (x);
            case FloatFunction::atan2: return Sleef_atan2f16_u10avx512f (x, y);
            case FloatFunction::sinPi: return Sleef_sinpif16_u05avx512f (x);
            case FloatFunction::tanh:  return Sleef_tanhf16_u10avx512f (x);
        }
        return x;
    }

    __attribute__ ((target ("avx512f"))) void floatsAvx512 (FloatFunction f, const float* a, const float* b, float* out, int n) noexcept
    {
        int i = 0;
        for (; i + 16 <= n; i += 16)
            _mm512_storeu_ps (out + i, applyAvx512 (f, _mm512_loadu_ps (a + i), b != nullptr ? _mm512_loadu_ps (b + i) : _mm512_setzero_ps()));
        if (i < n)
        {
            const auto lanes = (__mmask16) ((1u << (n - i)) - 1u);
            const __m512 y = b != nullptr ? _mm512_maskz_loadu_ps (lanes, b + i) : _mm512_setzero_ps();
            _mm512_mask_storeu_ps (out + i, lanes, applyAvx512 (f, _mm512_maskz_loadu_ps (lanes, a + i), y));
        }
    }

   #endif

   #if HALVORINE_NEON_FUNCTIONS
    // AdvSIMD: SLEEF's functions for it by name, whole vectors straight from the arrays and the
    // last, short one through a padded copy.
    inline float64x2_t applyNeon (DoubleFunction f, float64x2_t v) noexcept
    {
        return f == DoubleFunction::cos ? Sleef_cosd2_u10advsimd (v) : Sleef_sind2_u10advsimd (vmulq_n_f64 (v, twoPi));
    }

    void doublesNeon (DoubleFunction f, const double* x, double* out, int n) noexcept
    {
        int i = 0;
        for (; i + 2 <= n; i += 2)
            vst1q_f64 (out + i, applyNeon (f, vld1q_f64 (x + i)));
        if (i < n)
        {
            const double padded[2] { x[i], 0.0 };
            double result[2];
            vst1q_f64 (result, applyNeon (f, vld1q_f64 (padded)));
            out[i] = result[0];
        }
    }

    inline float32x4_t applyNeon (FloatFunction f, float32x4_t x, float32x4_t y) noexcept
    {
        switch (f)
        {
            case FloatFunction::sin:   return Sleef_sinf4_u10advsimd (x);
            case FloatFunction::cos:   return Sleef_cosf4_u10advsimd (x);
            case FloatFunction::atan2: return Sleef_atan2f4_u10advsimd (x, y);
            case FloatFunction::sinPi: return Sleef_sinpif4_u05advsimd (x);
            case FloatFunction::tanh:  return Sleef_tanhf4_u10advsimd (x);
        }
        return x;
    }

    void floatsNeon (FloatFunction f, const float* a, const float* b, float* out, int n) noexcept
    {
        inFours (a, b, out, n, [f] (const float* x, const float* y, float* o)
        {
            vst1q_f32 (o, applyNeon (f, vld1q_f32 (x), vld1q_f32 (y)));
        });
    }
   #endif
}

namespace
{
    void doubles (DoubleFunction f, const double* x, double* out, int n, Path path) noexcept
    {
        switch (path)
        {
           #if HALVORINE_VECTOR_PATHS
            case Path::avx512: doublesAvx512 (f, x, out, n); return;
            case Path::avx2: doublesAvx2 (f, x, out, n); return;
            case Path::sse2: doublesSse2 (f, x, out, n); return;
           #endif
           #if HALVORINE_NEON_FUNCTIONS
            case Path::neon: doublesNeon (f, x, out, n); return;
           #endif
            default: doublesScalar (f, x, out, n); return;
        }
    }
}

void sinTwoPi (const double* phase, double* out, int n, Path path) noexcept { doubles (DoubleFunction::sinTwoPi, phase, out, n, path); }
void cos (const double* x, double* out, int n, Path path) noexcept { doubles (DoubleFunction::cos, x, out, n, path); }

namespace
{
    void floats (FloatFunction f, const float* a, const float* b, float* out, int n, Path path) noexcept
    {
        switch (path)
        {
           #if HALVORINE_VECTOR_PATHS
            case Path::avx512: floatsAvx512 (f, a, b, out, n); return;
            case Path::avx2: floatsAvx2 (f, a, b, out, n); return;
            case Path::sse2: floatsSse2 (f, a, b, out, n); return;
           #endif
           #if HALVORINE_NEON_FUNCTIONS
            case Path::neon: floatsNeon (f, a, b, out, n); return;
           #endif
            case Path::simd128:
                if (f == FloatFunction::atan2)
                    return portable::atan2 (a, b, out, n);
                [[fallthrough]];
            default:
                for (int i = 0; i < n; ++i)
                    out[i] = floatScalar (f, a[i], b != nullptr ? b[i] : 0.0f);
                return;
        }
    }
}

void atan2 (const float* y, const float* x, float* out, int n, Path path) noexcept
{
    floats (FloatFunction::atan2, y, x, out, n, path);
}

void sinCos (const float* x, float* sines, float* cosines, int n, Path path) noexcept
{
    if (path == Path::simd128)
        return portable::sinCos (x, sines, cosines, n);
    floats (FloatFunction::sin, x, nullptr, sines, n, path);
    floats (FloatFunction::cos, x, nullptr, cosines, n, path);
}

namespace portable
{
namespace
{
    // Two doubles, a 128-bit vector, and their bits.
    typedef double Doubles __attribute__ ((vector_size (16)));
    typedef std::int64_t Bits __attribute__ ((vector_size (16)));
    constexpr int lanes = 2;

    inline Doubles all (double x) noexcept { return Doubles {} + x; }
    inline Bits bitsOf (Doubles v) noexcept { Bits b; std::memcpy (&b, &v, sizeof (b)); return b; }
    inline Doubles fromBits (Bits b) noexcept { Doubles v; std::memcpy (&v, &b, sizeof (v)); return v; }
    // where ? a : b, lane by lane (where: a comparison's lanes, all ones or all zeros).
    template <typename Mask>
    inline Doubles choose (Mask where, Doubles a, Doubles b) noexcept
    {
        static_assert (sizeof (Mask) == sizeof (Bits));
        Bits w;
        std::memcpy (&w, &where, sizeof (w));
        return fromBits ((w & bitsOf (a)) | (~w & bitsOf (b)));
    }

    // The whole number nearest each lane, as nearestWhole.
    inline Doubles nearest (Doubles x) noexcept
    {
        const Doubles shift = all (0x1.8p52);
        return (x + shift) - shift;
    }

    // sin (2 pi p): r = p - nearest (p), exact, in [-1/2, 1/2]; beyond a quarter turn, the
    // half turn's mirror (1/2 - r, exact); then sin t for t = 2 pi r in [-pi/2, pi/2] by its
    // series to t^19 (what is left out is below 3e-16).
    inline Doubles sinTwoPiOf (Doubles p) noexcept
    {
        Doubles r = p - nearest (p);
        r = choose (r > 0.25, all (0.5) - r, r);
        r = choose (r < -0.25, all (-0.5) - r, r);
        const Doubles t = r * twoPi, z = t * t;
        constexpr double c[] { -1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880, -1.0 / 39916800, 1.0 / 6227020800,
                               -1.0 / 1307674368000, 1.0 / 355687428096000, -1.0 / 121645100408832000 };
        Doubles sum = all (c[8]);
        for (int k = 7; k >= 0; --k)
            sum = sum * z + c[k];
        return choose (t == 0.0, t, t + t * (z * sum));   // a zero keeps its sign
    }

    // tanh x = (e^2a - 1) / (e^2a + 1) for a = |x|, the sign put back. e^y = 2^k e^r, with k the
    // whole number nearest y / ln 2 and r = y - k ln 2 (ln 2 in two parts, the first short enough
    // that k times it is exact) within ln 2 / 2; e^r - 1 by its series to r^13, so e^y - 1 =
    // 2^k (e^r - 1) + (2^k - 1) keeps its accuracy where y is small. Beyond a = 20, tanh is 1 in
    // double precision. NaN stays NaN.
    inline Doubles tanhOf (Doubles x) noexcept
    {
        const Bits sign = bitsOf (x) & (Bits {} + INT64_MIN);
        Doubles a = fromBits (bitsOf (x) & ~sign);
        a = choose (a > 20.0, all (20.0), a);
        const Doubles y = a + a;

        const Doubles shift = all (0x1.8p52);
        const Doubles shifted = y * (1.0 / M_LN2) + shift;
        const Doubles k = shifted - shift;
        constexpr double ln2High = 0x1.62e42fefa3800p-1, ln2Low = 0x1.ef35793c76730p-45;
        const Doubles r = (y - k * ln2High) - k * ln2Low;

        constexpr double c[] { 1.0 / 2, 1.0 / 6, 1.0 / 24, 1.0 / 120, 1.0 / 720, 1.0 / 5040, 1.0 / 40320,
                               1.0 / 362880, 1.0 / 3628800, 1.0 / 39916800, 1.0 / 479001600, 1.0 / 6227020800 };
        Doubles sum = all (c[11]);
        for (int i = 10; i >= 0; --i)
            sum = sum * r + c[i];
        const Doubles rMinusOne = r + r * (r * sum);   // e^r - 1

        // 2^k from its exponent's bits (k from 0 to 58, in the shifted value's lowest bits).
        const Doubles scale = fromBits ((bitsOf (shifted) - bitsOf (shift) + 1023) << 52);
        const Doubles yMinusOne = scale * rMinusOne + (scale - 1.0);   // e^y - 1
        const Doubles t = yMinusOne / (yMinusOne + 2.0);
        return fromBits (bitsOf (t) | sign);
    }

    // sin r and cos r for |r| up to pi/4, by their series to r^17 and r^16 (what is left out is
    // below 2e-17).
    inline void sinCosNear (Doubles r, Doubles& sine, Doubles& cosine) noexcept
    {
        const Doubles z = r * r;
        constexpr double s[] { -1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880, -1.0 / 39916800, 1.0 / 6227020800,
                               -1.0 / 1307674368000, 1.0 / 355687428096000 };
        constexpr double c[] { -1.0 / 2, 1.0 / 24, -1.0 / 720, 1.0 / 40320, -1.0 / 3628800, 1.0 / 479001600,
                               -1.0 / 87178291200, 1.0 / 20922789888000 };
        Doubles ps = all (s[7]), pc = all (c[7]);
        for (int k = 6; k >= 0; --k)
        {
            ps = ps * z + s[k];
            pc = pc * z + c[k];
        }
        sine = choose (r == 0.0, r, r + r * (z * ps));   // a zero keeps its sign
        cosine = 1.0 + z * pc;
    }

    // sin x and cos x: x less its whole number k of quarter turns nearest (pi/2 in three parts,
    // the first two short enough that k times them is exact while |k| < 2^20), then the quarter
    // turn's sine and cosine, exchanged and signed as k mod 4 says.
    inline void sinCosOf (Doubles x, Doubles& sine, Doubles& cosine) noexcept
    {
        const Doubles shift = all (0x1.8p52);
        const Doubles shifted = x * (2.0 / M_PI) + shift;
        const Doubles k = shifted - shift;
        constexpr double p1 = 0x1.921fb54400000p+0, p2 = 0x1.0b4611a600000p-34, p3 = 0x1.3198a2e037073p-69;
        const Doubles r = ((x - k * p1) - k * p2) - k * p3;
        Doubles s, c;
        sinCosNear (r, s, c);
        const Bits quarter = (bitsOf (shifted) - bitsOf (shift)) & 3;
        const Bits odd = (quarter & 1) != 0, negateSine = (quarter & 2) != 0, negateCosine = ((quarter + 1) & 2) != 0;
        const Bits signBit = Bits {} + INT64_MIN;
        sine = fromBits (bitsOf (choose (odd, c, s)) ^ (negateSine & signBit));
        cosine = fromBits (bitsOf (choose (odd, s, c)) ^ (negateCosine & signBit));
    }

    // atan2 (y, x): the arc tangent of z = min / max of |x| and |y| (0 where both are 0, 1 where
    // both are infinite), in [0, 1]; above tan (pi/8) as pi/4 + atan ((z - 1) / (z + 1)), so the
    // series (to w^23) sees at most tan (pi/8); then pi/2 less it where |y| is the larger, pi
    // less that where x is negative (or -0), and the sign of y. NaN stays NaN.
    inline Doubles atan2Of (Doubles y, Doubles x) noexcept
    {
        const Bits signBit = Bits {} + INT64_MIN;
        const Bits ySign = bitsOf (y) & signBit, xNegative = (bitsOf (x) & signBit) != 0;
        const Doubles a = fromBits (bitsOf (y) & ~signBit), b = fromBits (bitsOf (x) & ~signBit);
        const Bits steep = a > b;
        const Doubles high = choose (steep, a, b), low = choose (steep, b, a);
        Doubles z = low / high;
        z = choose (high == 0.0, all (0.0), z);
        z = choose ((high == INFINITY) & (low == INFINITY), all (1.0), z);

        const Bits far = z > 0.41421356237309503;
        const Doubles w = choose (far, (z - 1.0) / (z + 1.0), z);
        const Doubles v = w * w;
        Doubles sum = all (-1.0 / 23);
        for (int k = 21; k >= 3; k -= 2)
            sum = sum * v + ((k / 2) % 2 == 0 ? 1.0 : -1.0) / k;
        Doubles t = w + w * (v * sum);
        t = choose (far, t + M_PI / 4, t);
        t = choose (steep, M_PI / 2 - t, t);
        t = choose (xNegative, M_PI - t, t);
        return fromBits (bitsOf (t) | ySign);
    }

    // Floats in pairs, widened to a vector of doubles, the rest through a padded copy.
    template <typename Of>
    void inPairs (const float* a, const float* b, int n, Of of) noexcept
    {
        for (int i = 0; i < n; i += lanes)
        {
            const bool whole = i + 1 < n;
            const Doubles x { (double) a[i], whole ? (double) a[i + 1] : 0.0 };
            const Doubles y { b != nullptr ? (double) b[i] : 0.0, b != nullptr && whole ? (double) b[i + 1] : 0.0 };
            of (i, whole, x, y);
        }
    }

    // Two vectors at a time (two chains of work in flight), then the rest through a padded copy.
    template <typename Of>
    void inVectors (const double* x, double* out, int n, Of of) noexcept
    {
        int i = 0;
        for (; i + 2 * lanes <= n; i += 2 * lanes)
        {
            Doubles v[2];
            std::memcpy (v, x + i, sizeof (v));
            v[0] = of (v[0]);
            v[1] = of (v[1]);
            std::memcpy (out + i, v, sizeof (v));
        }
        for (; i + lanes <= n; i += lanes)
        {
            Doubles v;
            std::memcpy (&v, x + i, sizeof (v));
            v = of (v);
            std::memcpy (out + i, &v, sizeof (v));
        }
        if (i < n)
        {
            Doubles v {};
            std::memcpy (&v, x + i, sizeof (double) * (size_t) (n - i));
            v = of (v);
            std::memcpy (out + i, &v, sizeof (double) * (size_t) (n - i));
        }
    }
}

void sinTwoPi (const double* phase, double* out, int n) noexcept { inVectors (phase, out, n, [] (Doubles v) { return sinTwoPiOf (v); }); }
void tanh (const double* x, double* out, int n) noexcept { inVectors (x, out, n, [] (Doubles v) { return tanhOf (v); }); }

void sinCos (const float* x, float* sines, float* cosines, int n) noexcept
{
    inPairs (x, nullptr, n, [=] (int i, bool whole, Doubles v, Doubles) HALVORINE_PASS
    {
        Doubles s, c;
        sinCosOf (v, s, c);
        sines[i] = (float) s[0];
        cosines[i] = (float) c[0];
        if (whole)
        {
            sines[i + 1] = (float) s[1];
            cosines[i + 1] = (float) c[1];
        }
    });
}

void atan2 (const float* y, const float* x, float* out, int n) noexcept
{
    inPairs (y, x, n, [=] (int i, bool whole, Doubles a, Doubles b) HALVORINE_PASS
    {
        const Doubles t = atan2Of (a, b);
        out[i] = (float) t[0];
        if (whole)
            out[i + 1] = (float) t[1];
    });
}
}

namespace
{
    // Double in, double out, the function taken in single precision, 64 values at a time; the
    // conversions are vectorised for the path. reduce maps an input to the single-precision
    // argument. On the scalar path the C library computes the double function instead.
    template <typename Reduce>
    void inSingle (FloatFunction f, DoubleFunction reference, const double* x, double* out, int n, Path path, Reduce reduce) noexcept
    {
        if (path == Path::simd128)
        {
            if (reference == DoubleFunction::tanh)
                portable::tanh (x, out, n);
            else
                portable::sinTwoPi (x, out, n);
            return;
        }
        if (path == Path::scalar || ! (HALVORINE_VECTOR_PATHS || HALVORINE_NEON_FUNCTIONS))
        {
            doublesScalar (reference, x, out, n);
            return;
        }

        constexpr int chunk = 64;
        float values[chunk];
        for (int first = 0; first < n; first += chunk)
        {
            const int count = std::min (chunk, n - first);
            isa::dispatch (path, [&] () HALVORINE_PASS
            {
                for (int i = 0; i < count; ++i)
                    values[i] = reduce (x[first + i]);
            });
            floats (f, values, nullptr, values, count, path);
            isa::dispatch (path, [&] () HALVORINE_PASS
            {
                for (int i = 0; i < count; ++i)
                    out[first + i] = (double) values[i];
            });
        }
    }
}

// sin (2 pi p) = sin (pi 2 (p - w)) for the whole number w nearest p: p - w is exact, and so is
// doubling it; only the rounding of the half turns 2 (p - w), in [-1, 1], to single precision
// and the single-precision sine remain (every phase here is far below 2^51).
void sinTwoPiSingle (const double* phase, double* out, int n, Path path) noexcept
{
    inSingle (FloatFunction::sinPi, DoubleFunction::sinTwoPi, phase, out, n, path, [] (double p) HALVORINE_PASS
    {
        return (float) (2.0 * (p - nearestWhole (p)));
    });
}

void tanhSingle (const double* x, double* out, int n, Path path) noexcept
{
    inSingle (FloatFunction::tanh, DoubleFunction::tanh, x, out, n, path, [] (double v) HALVORINE_PASS { return (float) v; });
}

void sinTwoPi (const double* phase, double* out, int n) noexcept { sinTwoPi (phase, out, n, isa::active()); }
void cos (const double* x, double* out, int n) noexcept { cos (x, out, n, isa::active()); }
void sinTwoPiSingle (const double* phase, double* out, int n) noexcept { sinTwoPiSingle (phase, out, n, isa::active()); }
void tanhSingle (const double* x, double* out, int n) noexcept { tanhSingle (x, out, n, isa::active()); }
void atan2 (const float* y, const float* x, float* out, int n) noexcept { atan2 (y, x, out, n, isa::active()); }
void sinCos (const float* x, float* sines, float* cosines, int n) noexcept { sinCos (x, sines, cosines, n, isa::active()); }
}
