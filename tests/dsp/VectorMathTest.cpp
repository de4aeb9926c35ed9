// Every path the build and the processor have computes each vector function within its bound of
// the exact value (taken in extended precision), for any count of values (whole vectors and the
// rest), writing nothing past them.

#include "dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
    using isa::Path;

    // Representable doubles between a and b (both finite, same sign or zero).
    std::int64_t ulps (double a, double b)
    {
        if (a == b)
            return 0;
        std::int64_t x, y;
        std::memcpy (&x, &a, sizeof (a));
        std::memcpy (&y, &b, sizeof (b));
        if ((x < 0) != (y < 0))
            return std::abs (a - b) <= 2 * 4.9e-324 ? 1 : INT64_MAX;
        return std::abs (x - y);
    }

    std::int64_t floatUlps (float a, float b)
    {
        if (a == b)
            return 0;
        std::int32_t x, y;
        std::memcpy (&x, &a, sizeof (a));
        std::memcpy (&y, &b, sizeof (b));
        if ((x < 0) != (y < 0))
            return std::abs (a - b) <= 2 * 1.5e-45f ? 1 : INT64_MAX;
        return std::abs ((std::int64_t) x - y);
    }

    // How a row's function is called: on the path given, on that path chosen as the active one
    // (as the engines call it), or on the path given with the output over the input.
    enum class Call { onPath, onActivePath, inPlace };

    enum class Precision { single, double_ };   // the type of the function's inputs and results

    // How close a result must be to the exact value: in representable values of the row's
    // precision, or absolutely.
    struct Bound
    {
        enum { ulps, absolute } kind;
        double amount;
    };

    struct Range { double lo, hi; };

    // One vector function: its name, precision, bound on the vector paths and on the scalar
    // path, the ranges its inputs are drawn from (input i from range i modulo their count), the
    // exact value in extended precision, and how to call it. `run` writes out[0 … n], the one
    // past the n results included (a function writing past them shows there); a function of one
    // input ignores b.
    struct Case
    {
        const char* name;
        Precision precision;
        Bound bound, scalarBound;
        std::vector<Range> ranges;
        bool twoInputs, inPlace;
        std::function<long double (long double a, long double b)> exact;
        std::function<void (Call, Path, const double* a, const double* b, double* out, int n)> run;
    };

    // A function of doubles with one input, called as a row asks.
    template <typename OnPath, typename OnActivePath>
    auto doubles (OnPath onPath, OnActivePath onActivePath)
    {
        return [=] (Call call, Path path, const double* a, const double*, double* out, int n)
        {
            if (call == Call::onActivePath)
            {
                const isa::ScopedPath chosen (path);
                onActivePath (a, out, n);
            }
            else if (call == Call::inPlace)
            {
                std::copy (a, a + n, out);
                onPath (out, out, n, path);
            }
            else
            {
                onPath (a, out, n, path);
            }
        };
    }

    // A function of floats: the inputs narrowed (they are floats already), the function called
    // on the path given, or with it chosen as the active one, and the result it picks widened,
    // the value past the n results included.
    template <typename Fn>   // fn (a, b, result, n, const Path* path or nullptr for the active path)
    auto floats (Fn fn)
    {
        return [=] (Call call, Path path, const double* a, const double* b, double* out, int n)
        {
            std::vector<float> fa (a, a + n), fb (b, b + n), result ((size_t) n + 1, (float) out[n]);
            if (call == Call::onActivePath)
            {
                const isa::ScopedPath chosen (path);
                fn (fa.data(), fb.data(), result.data(), n, nullptr);
            }
            else
            {
                fn (fa.data(), fb.data(), result.data(), n, &path);
            }
            std::copy (result.begin(), result.end(), out);
        };
    }

    // sinCos's sines or cosines.
    auto sinCosPart (bool wantCosines)
    {
        return floats ([wantCosines] (const float* x, const float*, float* result, int n, const Path* path)
        {
            std::vector<float> other ((size_t) n + 1, result[n]);
            auto* sines = wantCosines ? other.data() : result;
            auto* cosines = wantCosines ? result : other.data();
            if (path != nullptr)
                vectormath::sinCos (x, sines, cosines, n, *path);
            else
                vectormath::sinCos (x, sines, cosines, n);
        });
    }

    long double turnOf (long double x) { return x - std::nearbyint (x); }

    // The sine or cosine of a double to long double accuracy: the argument less its nearest
    // multiple of pi/2 (pi/2 in three parts, the first two short enough that their small multiples
    // are exact), so the C library's sine or cosine sees at most pi/4. Near a multiple of pi/2
    // some C libraries' long double sines and cosines are a few ulps of a small result off (x87's
    // fsin and fcos, which Windows' C library uses).
    long double sinOrCosOf (long double a, bool cosine)
    {
        constexpr long double p1 = 0x1.921fb54442d18470p+0L, p2 = -0x1.9d9cceba3f91f190p-62L, p3 = -0x1.dadfb63eeeb30672p-124L;
        const auto k = std::nearbyint (a / (p1 + p2));
        const auto d = ((a - k * p1) - k * p2) - k * p3;
        switch (((long long) k + (cosine ? 1 : 0)) & 3)
        {
            case 0:  return std::sin (d);
            case 1:  return std::cos (d);
            case 2:  return -std::sin (d);
            default: return -std::cos (d);
        }
    }
    constexpr long double twoPi = 2.0L * (long double) M_PI;

    // The scalar sine and cosine are the C library's. Windows' (mingw-w64's) are the x87's fsin and
    // fcos, which reduce the argument by a pi of their own, 66 bits long: near a multiple of pi/2,
    // where the result is small, that leaves up to about 1e-20 of error, a few ulps of such a
    // result, and how many depends on the processor (AMD's and Intel's x87 round apart). There
    // both are held within an ulp of the largest results, 1.2e-16, which no processor's error
    // comes near; glibc's, correctly rounded but for rare halfway cases, within an ulp everywhere.
   #ifdef _WIN32
    constexpr Bound scalarSineOrCosine { Bound::absolute, 1.2e-16 };
   #else
    constexpr Bound scalarSineOrCosine { Bound::ulps, 1 };
   #endif

    const std::vector<Case>& cases()
    {
        using P = Precision;
        static const std::vector<Case> table {
            // name                              precision   vector paths         scalar path          input ranges
            { "sin (2 pi x)",                    P::double_, { Bound::ulps, 1 },    scalarSineOrCosine,    { { 0.0, 1.0 } }, false, true,
              [] (long double x, long double) { return sinOrCosOf (2.0 * M_PI * (double) x, false); },
              doubles ([] (const double* x, double* o, int n, Path p) { vectormath::sinTwoPi (x, o, n, p); },
                       [] (const double* x, double* o, int n) { vectormath::sinTwoPi (x, o, n); }) },
            // Pole angles of a filter: up to 0.45 of a turn.
            { "cos",                             P::double_, { Bound::ulps, 1 },    scalarSineOrCosine,    { { 0.0, 0.9 * M_PI } }, false, true,
              [] (long double x, long double) { return sinOrCosOf (x, true); },
              doubles ([] (const double* x, double* o, int n, Path p) { vectormath::cos (x, o, n, p); },
                       [] (const double* x, double* o, int n) { vectormath::cos (x, o, n); }) },
            // Single precision of a double phase, anywhere (the whole turns are taken off first);
            // the scalar path computes in double precision, from 2 pi x rounded.
            { "sin (2 pi x) in single precision", P::double_, { Bound::absolute, 2e-7 }, { Bound::absolute, 1e-14 }, { { -3.0, 1.0 }, { 0.0, 1.0 }, { 0.0, 1.0 } }, false, true,
              [] (long double x, long double) { return std::sin (twoPi * turnOf (x)); },
              doubles ([] (const double* x, double* o, int n, Path p) { vectormath::sinTwoPiSingle (x, o, n, p); },
                       [] (const double* x, double* o, int n) { vectormath::sinTwoPiSingle (x, o, n); }) },
            { "tanh in single precision",         P::double_, { Bound::absolute, 2e-7 }, { Bound::ulps, 2 },   { { -25.0, 25.0 }, { -0.01, 0.01 } }, false, true,
              [] (long double x, long double) { return std::tanh (x); },
              doubles ([] (const double* x, double* o, int n, Path p) { vectormath::tanhSingle (x, o, n, p); },
                       [] (const double* x, double* o, int n) { vectormath::tanhSingle (x, o, n); }) },
            // The spectral frames' own functions, of floats.
            { "atan2 (y, x)",                    P::single,  { Bound::ulps, 1 },    { Bound::ulps, 1 },    { { -100.0, 100.0 } }, true, false,
              [] (long double y, long double x) { return std::atan2 (y, x); },
              floats ([] (const float* y, const float* x, float* o, int n, const Path* p)
                      { p != nullptr ? vectormath::atan2 (y, x, o, n, *p) : vectormath::atan2 (y, x, o, n); }) },
            { "sin of sinCos",                   P::single,  { Bound::ulps, 1 },    { Bound::ulps, 1 },    { { -3.2, 3.2 } }, false, false,
              [] (long double x, long double) { return std::sin (x); }, sinCosPart (false) },
            { "cos of sinCos",                   P::single,  { Bound::ulps, 1 },    { Bound::ulps, 1 },    { { -3.2, 3.2 } }, false, false,
              [] (long double x, long double) { return std::cos (x); }, sinCosPart (true) },
        };
        return table;
    }

    bool within (const Bound& bound, Precision precision, double result, long double exact)
    {
        if (bound.kind == Bound::absolute)
            return std::abs ((long double) result - exact) <= bound.amount;
        const auto apart = precision == Precision::single ? floatUlps ((float) result, (float) exact) : ulps (result, (double) exact);
        return (double) apart <= bound.amount;
    }
}

TEST (VectorMath, everyAvailablePathComputesEachFunctionWithinItsBound)
{
    std::mt19937 random (5);
    int tried = 0;
    for (const auto& c : cases())
        for (const auto path : isa::allPaths)
        {
            if (! isa::available (path))
                continue;
            ++tried;
            const auto& bound = path == Path::scalar ? c.scalarBound : c.bound;
            const auto draw = [&] (int i)
            {
                const auto& range = c.ranges[(size_t) i % c.ranges.size()];
                const double v = std::uniform_real_distribution<double> (range.lo, range.hi) (random);
                return c.precision == Precision::single ? (double) (float) v : v;
            };

            for (int n = 0; n <= 35; ++n)
                for (int round = 0; round < 100; ++round)
                {
                    std::vector<double> a ((size_t) n), b ((size_t) n), out ((size_t) n + 1, 99.0);
                    for (int i = 0; i < n; ++i)
                    {
                        a[(size_t) i] = round == 0 && i == 0 ? 0.0 : draw (i);
                        b[(size_t) i] = c.twoInputs ? draw (i) : 0.0;
                    }
                    const auto where = [&] (int i)
                    {
                        return std::string (c.name) + " on " + isa::name (path) + " of " + std::to_string (a[(size_t) i])
                               + (c.twoInputs ? ", " + std::to_string (b[(size_t) i]) : "") + ", " + std::to_string (i) + " of " + std::to_string (n);
                    };

                    c.run (Call::onPath, path, a.data(), b.data(), out.data(), n);
                    for (int i = 0; i < n; ++i)
                    {
                        const auto exact = c.exact (a[(size_t) i], b[(size_t) i]);
                        ASSERT_TRUE (within (bound, c.precision, out[(size_t) i], exact))
                            << where (i) << ": " << out[(size_t) i] << " against " << (double) exact;
                    }
                    ASSERT_EQ (out[(size_t) n], 99.0) << c.name << " on " << isa::name (path) << ": wrote past " << n << " values";

                    std::vector<double> again ((size_t) n + 1, 99.0);
                    c.run (Call::onActivePath, path, a.data(), b.data(), again.data(), n);
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (again[(size_t) i], out[(size_t) i]) << where (i) << ": chosen as the active path";

                    if (c.inPlace)
                    {
                        c.run (Call::inPlace, path, a.data(), b.data(), again.data(), n);
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ (again[(size_t) i], out[(size_t) i]) << where (i) << ": in place";
                    }
                }
        }
    EXPECT_GE (tried, (int) cases().size() * 2);
}

// Where the two precisions meet: the sines of the single-precision path stay within their bound
// where the half turns are largest, at a phase just short of a whole or half turn, and NaN passes.
TEST (VectorMath, singlePrecisionSinesAtTheEdgesOfATurn)
{
    const double phases[] { 0.5, 0.25, 0.75, 1.0 - 1e-12, 0.5 - 1e-12, 0.5 + 1e-12, -0.25, 12345.25, 1e-300 };
    constexpr int n = (int) std::size (phases);
    for (const auto path : isa::allPaths)
    {
        if (! isa::available (path))
            continue;
        double out[n];
        vectormath::sinTwoPiSingle (phases, out, n, path);
        for (int i = 0; i < n; ++i)
        {
            const long double turns = (long double) phases[i] - std::nearbyint ((long double) phases[i]);
            EXPECT_NEAR (out[i], (double) std::sin (2.0L * (long double) M_PI * turns), 2e-7) << isa::name (path) << ", " << phases[i];
        }

        const double nan = std::nan ("");
        double result;
        vectormath::sinTwoPiSingle (&nan, &result, 1, path);
        EXPECT_TRUE (std::isnan (result)) << isa::name (path);
    }
}

// WebAssembly's SIMD path computes the two single-precision functions in double precision by
// series of its own: here, natively, within a few doubles' ulps of the exact value on every count
// (whole vectors, pairs of them and the rest), at the edges of the folds, and through NaN,
// infinities and signed zeros as the C library's functions pass them.
TEST (VectorMath, thePortableSeriesAreCloseToExactInDoublePrecision)
{
    struct Row
    {
        const char* name;
        void (*fn) (const double*, double*, int) noexcept;
        std::function<long double (long double)> exact;
        Range range;
        std::vector<double> edges;
    };
    const Row rows[] {
        { "sin (2 pi x)", vectormath::portable::sinTwoPi, [] (long double x) { return std::sin (twoPi * turnOf (x)); },
          { -3.0, 3.0 }, { 0.0, -0.0, 0.25, -0.25, 0.25 + 1e-12, 0.5, -0.5, 0.75, 1.0 - 1e-12, 12345.25, 1e-300, 1e15 + 0.125 } },
        { "tanh", vectormath::portable::tanh, [] (long double x) { return std::tanh (x); },
          { -25.0, 25.0 }, { 0.0, -0.0, 1e-300, -1e-12, 0.17328679513998632, 0.3465735902799726, 0.5, -0.5, 19.99, 20.0, 20.01, 700.0, -1e300 } },
    };
    std::mt19937 random (11);
    for (const auto& row : rows)
    {
        std::vector<double> inputs = row.edges;
        for (int i = 0; i < 4000; ++i)
        {
            const double v = std::uniform_real_distribution<double> (row.range.lo, row.range.hi) (random);
            inputs.push_back (i % 4 == 0 ? v * 1e-3 : v);
        }
        for (int n : { 1, 2, 3, 4, 5, 7, (int) inputs.size() })
        {
            std::vector<double> out ((size_t) n + 1, 99.0);
            row.fn (inputs.data(), out.data(), n);
            for (int i = 0; i < n; ++i)
            {
                const auto exact = row.exact (inputs[(size_t) i]);
                EXPECT_NEAR (out[(size_t) i], (double) exact, 4e-16 + 4e-16 * std::abs ((double) exact))
                    << row.name << " of " << inputs[(size_t) i];
                if (inputs[(size_t) i] == 0.0)
                {
                    EXPECT_EQ (std::signbit (out[(size_t) i]), std::signbit (inputs[(size_t) i])) << row.name << " of " << inputs[(size_t) i];
                }
            }
            EXPECT_EQ (out[(size_t) n], 99.0) << row.name << ": wrote past " << n;
        }

        const double special[] { std::nan (""), INFINITY, -INFINITY };
        double out[3];
        row.fn (special, out, 3);
        EXPECT_TRUE (std::isnan (out[0])) << row.name;
        for (int i = 1; i < 3; ++i)
        {
            const double expected = row.fn == vectormath::portable::tanh ? std::tanh (special[i]) : std::sin (special[i]);
            EXPECT_TRUE (std::isnan (expected) ? std::isnan (out[i]) : out[i] == expected) << row.name << " of " << special[i] << ": " << out[i];
        }
    }
}

// The same series for the spectral frames' floats: each result within an ulp of the exact value
// (the series in double precision, rounded once), and at the edges (signed zeros, infinities,
// equal arguments, quarter turns) what the C library gives.
TEST (VectorMath, thePortableSeriesOfFloatsAreWithinAnUlp)
{
    std::mt19937 random (13);
    std::vector<float> x, y;
    const float specials[] { 0.0f, -0.0f, 1.0f, -1.0f, 100.0f, -100.0f, 1e-30f, INFINITY, -INFINITY };
    for (float a : specials)
        for (float b : specials)
        {
            y.push_back (a);
            x.push_back (b);
        }
    for (float q : { 1.5707964f, 3.1415927f, -3.1415927f, 4.712389f, 0.7853982f })
    {
        y.push_back (q);
        x.push_back (q);
    }
    for (int i = 0; i < 5000; ++i)
    {
        const float scale = i % 3 == 0 ? 1e-3f : 1.0f;
        y.push_back (scale * std::uniform_real_distribution<float> (-100.0f, 100.0f) (random));
        x.push_back (std::uniform_real_distribution<float> (-100.0f, 100.0f) (random));
    }
    const auto n = (int) x.size();
    const auto tag = [&] (int i) { return std::to_string (y[(size_t) i]) + ", " + std::to_string (x[(size_t) i]); };

    for (int count : { 1, 2, 3, n })
    {
        std::vector<float> out ((size_t) count + 1, 99.0f);
        vectormath::portable::atan2 (y.data(), x.data(), out.data(), count);
        for (int i = 0; i < count; ++i)
        {
            const float expected = std::atan2 (y[(size_t) i], x[(size_t) i]);
            if (! std::isfinite (x[(size_t) i]) || ! std::isfinite (y[(size_t) i]) || y[(size_t) i] == 0.0f)
                EXPECT_EQ (out[(size_t) i], expected) << "atan2 (" << tag (i) << ")";
            else
                EXPECT_LE (floatUlps (out[(size_t) i], (float) std::atan2 ((long double) y[(size_t) i], (long double) x[(size_t) i])), 1)
                    << "atan2 (" << tag (i) << "): " << out[(size_t) i];
            EXPECT_EQ (std::signbit (out[(size_t) i]), std::signbit (expected)) << "atan2 (" << tag (i) << ")";
        }
        EXPECT_EQ (out[(size_t) count], 99.0f) << "atan2 wrote past " << count;
    }

    // Sines and cosines of the phases a frame holds (within a turn and a little), at quarter turns.
    std::vector<float> phases { 0.0f, -0.0f, 0.7853982f, 1.5707964f, -1.5707964f, 3.1415927f, -3.1415927f, 3.2f, -3.2f, 1e-20f };
    for (int i = 0; i < 5000; ++i)
        phases.push_back (std::uniform_real_distribution<float> (-3.2f, 3.2f) (random) * (i % 5 == 0 ? 1e-3f : 1.0f));
    for (int count : { 1, 2, 3, (int) phases.size() })
    {
        std::vector<float> sines ((size_t) count + 1, 99.0f), cosines ((size_t) count + 1, 99.0f);
        vectormath::portable::sinCos (phases.data(), sines.data(), cosines.data(), count);
        for (int i = 0; i < count; ++i)
        {
            const long double p = phases[(size_t) i];
            EXPECT_LE (floatUlps (sines[(size_t) i], (float) sinOrCosOf (p, false)), 1) << "sin " << phases[(size_t) i] << ": " << sines[(size_t) i];
            EXPECT_LE (floatUlps (cosines[(size_t) i], (float) sinOrCosOf (p, true)), 1) << "cos " << phases[(size_t) i] << ": " << cosines[(size_t) i];
            if (p == 0.0L)
            {
                EXPECT_EQ (std::signbit (sines[(size_t) i]), std::signbit (phases[(size_t) i]));
            }
        }
        EXPECT_EQ (sines[(size_t) count], 99.0f);
        EXPECT_EQ (cosines[(size_t) count], 99.0f);
    }
    float nan = std::nanf (""), s, c;
    vectormath::portable::sinCos (&nan, &s, &c, 1);
    EXPECT_TRUE (std::isnan (s) && std::isnan (c));
    vectormath::portable::atan2 (&nan, &nan, &s, 1);
    EXPECT_TRUE (std::isnan (s));
}
