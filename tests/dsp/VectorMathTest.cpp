// Every path the build and the processor have computes sines, and in single precision arc
// tangents, sines and cosines, within one ulp of the exact value (taken in extended precision),
// for any count of values (whole vectors and the rest).

#include "dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    using vectormath::Path;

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

    using isa::allPaths;
    using isa::name;
}

TEST (VectorMath, everyAvailablePathIsWithinOneUlpOfTheExactSine)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<double> phase (0.0, 1.0);

    int tried = 0;
    for (const auto path : allPaths)
    {
        if (! isa::available (path))
            continue;
        ++tried;
        for (int n = 0; n <= 19; ++n)
        {
            for (int round = 0; round < 200; ++round)
            {
                std::vector<double> p ((size_t) n), out ((size_t) n + 1, 99.0);
                for (int i = 0; i < n; ++i)
                    p[(size_t) i] = round == 0 && i == 0 ? 0.0 : phase (random);

                vectormath::sinTwoPi (p.data(), out.data(), n, path);
                for (int i = 0; i < n; ++i)
                    ASSERT_LE (ulps (out[(size_t) i], (double) std::sin ((long double) (2.0 * M_PI * p[(size_t) i]))), 1)
                        << name (path) << ": sin of 2 pi x " << p[(size_t) i] << ", " << i << " of " << n;
                ASSERT_EQ (out[(size_t) n], 99.0) << name (path) << ": wrote past " << n << " values";

            }
        }
    }
    EXPECT_GE (tried, 1);
}

namespace
{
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
}

// The C library's own tanh is up to two ulps off the exact value; so may every path be.
TEST (VectorMath, everyAvailablePathsTanhIsAsCloseToTheExactValueAsTheCLibrarys)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<double> wide (-25.0, 25.0), narrow (-0.01, 0.01);

    for (const auto path : allPaths)
    {
        if (! isa::available (path))
            continue;
        for (int n = 0; n <= 19; ++n)
        {
            for (int round = 0; round < 200; ++round)
            {
                std::vector<double> x ((size_t) n), out ((size_t) n + 1, 99.0);
                for (int i = 0; i < n; ++i)
                    x[(size_t) i] = round == 0 && i == 0 ? -0.0 : i % 2 == 0 ? wide (random) : narrow (random);

                vectormath::tanh (x.data(), out.data(), n, path);
                for (int i = 0; i < n; ++i)
                    ASSERT_LE (ulps (out[(size_t) i], (double) std::tanh ((long double) x[(size_t) i])), 2)
                        << name (path) << ": tanh of " << x[(size_t) i] << ", " << i << " of " << n;
                ASSERT_EQ (out[(size_t) n], 99.0) << name (path) << ": wrote past " << n << " values";

                vectormath::tanh (x.data(), x.data(), n, path);   // in place
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (x[(size_t) i], out[(size_t) i]) << name (path) << ": in place";
            }
        }
    }
}

TEST (VectorMath, everyAvailablePathIsWithinOneUlpOfTheExactValueInSinglePrecision)
{
    std::mt19937 random (6);
    std::uniform_real_distribution<float> angle (-3.2f, 3.2f), coordinate (-100.0f, 100.0f);

    for (const auto path : allPaths)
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
                        << name (path) << ": atan2 of " << y[(size_t) i] << ", " << x[(size_t) i];
                ASSERT_EQ (s[(size_t) n], 99.0f) << name (path) << ": wrote past " << n << " values";

                vectormath::sinCos (a.data(), s.data(), c.data(), n, path);
                for (int i = 0; i < n; ++i)
                {
                    ASSERT_LE (floatUlps (s[(size_t) i], (float) std::sin ((long double) a[(size_t) i])), 1) << name (path) << ": sin of " << a[(size_t) i];
                    ASSERT_LE (floatUlps (c[(size_t) i], (float) std::cos ((long double) a[(size_t) i])), 1) << name (path) << ": cos of " << a[(size_t) i];
                }
                ASSERT_EQ (c[(size_t) n], 99.0f) << name (path) << ": wrote past " << n << " values";
            }
        }
    }
}
