// Every path the build and the processor have computes each vector function within its bound of
// the exact value (taken in extended precision), for any count of values (whole vectors and the
// rest), writing nothing past them.

#include "dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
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

    // One double function on n inputs: compute (x, out, n, path); the same on the active path,
    // as the engines call it; the exact value; whether a result is close enough (in ulps or
    // absolutely); where its inputs come from.
    struct DoubleCase
    {
        const char* name;
        std::function<void (const double*, double*, int, Path)> compute;
        std::function<void (const double*, double*, int)> computeOnActivePath;
        std::function<long double (double)> exact;
        std::function<bool (double result, long double exact, Path)> closeEnough;
        std::function<double (std::mt19937&, int i)> input;
    };

    bool withinUlps (double r, long double e, std::int64_t n) { return ulps (r, (double) e) <= n; }
    bool withinAbsolute (double r, long double e, double bound) { return std::abs ((long double) r - e) <= bound; }

    const std::vector<DoubleCase>& doubleCases()
    {
        static const std::vector<DoubleCase> cases {
            { "sin (2 pi x)",
              [] (const double* x, double* o, int n, Path p) { vectormath::sinTwoPi (x, o, n, p); },
              [] (const double* x, double* o, int n) { vectormath::sinTwoPi (x, o, n); },
              [] (double x) { return std::sin ((long double) (2.0 * M_PI * x)); },
              [] (double r, long double e, Path) { return withinUlps (r, e, 1); },
              [] (std::mt19937& g, int) { return std::uniform_real_distribution<double> (0.0, 1.0) (g); } },
            // Pole angles of a filter: up to 0.45 of a turn.
            { "cos",
              [] (const double* x, double* o, int n, Path p) { vectormath::cos (x, o, n, p); },
              [] (const double* x, double* o, int n) { vectormath::cos (x, o, n); },
              [] (double x) { return std::cos ((long double) x); },
              [] (double r, long double e, Path) { return withinUlps (r, e, 1); },
              [] (std::mt19937& g, int) { return std::uniform_real_distribution<double> (0.0, 0.9 * M_PI) (g); } },
            // Single precision of a double phase, anywhere (the whole turns are taken off first);
            // the scalar path computes in double precision, from 2 pi x rounded.
            { "sin (2 pi x) in single precision",
              [] (const double* x, double* o, int n, Path p) { vectormath::sinTwoPiSingle (x, o, n, p); },
              [] (const double* x, double* o, int n) { vectormath::sinTwoPiSingle (x, o, n); },
              [] (double x) { return std::sin (2.0L * (long double) M_PI * ((long double) x - std::nearbyint ((long double) x))); },
              [] (double r, long double e, Path p) { return withinAbsolute (r, e, p == Path::scalar ? 1e-14 : 2e-7); },
              [] (std::mt19937& g, int i) { return std::uniform_real_distribution<double> (i % 3 == 0 ? -3.0 : 0.0, 1.0) (g); } },
            { "tanh in single precision",
              [] (const double* x, double* o, int n, Path p) { vectormath::tanhSingle (x, o, n, p); },
              [] (const double* x, double* o, int n) { vectormath::tanhSingle (x, o, n); },
              [] (double x) { return std::tanh ((long double) x); },
              [] (double r, long double e, Path p) { return p == Path::scalar ? withinUlps (r, e, 2) : withinAbsolute (r, e, 2e-7); },
              [] (std::mt19937& g, int i) { return std::uniform_real_distribution<double> (i % 2 == 0 ? -25.0 : -0.01, i % 2 == 0 ? 25.0 : 0.01) (g); } },
        };
        return cases;
    }
}

TEST (VectorMath, everyAvailablePathComputesEachDoubleFunctionWithinItsBound)
{
    std::mt19937 random (5);
    int tried = 0;
    for (const auto& c : doubleCases())
        for (const auto path : isa::allPaths)
        {
            if (! isa::available (path))
                continue;
            ++tried;
            for (int n = 0; n <= 35; ++n)
                for (int round = 0; round < 100; ++round)
                {
                    std::vector<double> x ((size_t) n), out ((size_t) n + 1, 99.0);
                    for (int i = 0; i < n; ++i)
                        x[(size_t) i] = round == 0 && i == 0 ? 0.0 : c.input (random, i);

                    c.compute (x.data(), out.data(), n, path);
                    for (int i = 0; i < n; ++i)
                        ASSERT_TRUE (c.closeEnough (out[(size_t) i], c.exact (x[(size_t) i]), path))
                            << c.name << " on " << isa::name (path) << " of " << x[(size_t) i] << ": " << out[(size_t) i]
                            << " against " << (double) c.exact (x[(size_t) i]) << ", " << i << " of " << n;
                    ASSERT_EQ (out[(size_t) n], 99.0) << c.name << " on " << isa::name (path) << ": wrote past " << n << " values";

                    std::vector<double> onActive ((size_t) n);
                    {
                        const isa::ScopedPath chosen (path);
                        c.computeOnActivePath (x.data(), onActive.data(), n);
                    }
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (onActive[(size_t) i], out[(size_t) i]) << c.name << " on " << isa::name (path) << ": chosen as the active path";

                    c.compute (x.data(), x.data(), n, path);   // in place
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (x[(size_t) i], out[(size_t) i]) << c.name << " on " << isa::name (path) << ": in place";
                }
        }
    EXPECT_GE (tried, 3);
}

TEST (VectorMath, everyAvailablePathIsWithinOneUlpOfTheExactValueInSinglePrecision)
{
    std::mt19937 random (6);
    std::uniform_real_distribution<float> angle (-3.2f, 3.2f), coordinate (-100.0f, 100.0f);

    for (const auto path : isa::allPaths)
    {
        if (! isa::available (path))
            continue;
        for (int n = 0; n <= 35; ++n)
        {
            for (int round = 0; round < 100; ++round)
            {
                std::vector<float> x ((size_t) n), y ((size_t) n), a ((size_t) n), s ((size_t) n + 1, 99.0f), c ((size_t) n + 1, 99.0f);
                for (int i = 0; i < n; ++i)
                {
                    x[(size_t) i] = i == 0 && round == 0 ? 0.0f : coordinate (random);
                    y[(size_t) i] = coordinate (random);
                    a[(size_t) i] = angle (random);
                }

                vectormath::atan2 (y.data(), x.data(), s.data(), n, path);
                for (int i = 0; i < n; ++i)
                    ASSERT_LE (floatUlps (s[(size_t) i], (float) std::atan2 ((long double) y[(size_t) i], (long double) x[(size_t) i])), 1)
                        << isa::name (path) << ": atan2 of " << y[(size_t) i] << ", " << x[(size_t) i];
                ASSERT_EQ (s[(size_t) n], 99.0f) << isa::name (path) << ": wrote past " << n << " values";

                vectormath::sinCos (a.data(), s.data(), c.data(), n, path);
                for (int i = 0; i < n; ++i)
                {
                    ASSERT_LE (floatUlps (s[(size_t) i], (float) std::sin ((long double) a[(size_t) i])), 1) << isa::name (path) << ": sin of " << a[(size_t) i];
                    ASSERT_LE (floatUlps (c[(size_t) i], (float) std::cos ((long double) a[(size_t) i])), 1) << isa::name (path) << ": cos of " << a[(size_t) i];
                }
                ASSERT_EQ (c[(size_t) n], 99.0f) << isa::name (path) << ": wrote past " << n << " values";
            }
        }
    }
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
