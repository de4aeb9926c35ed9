// The pitch patterns' generator draws what JUCE's Random draws for the same seed, so every seed
// keeps the patterns it gave.

#include "dsp/RandomGenerator.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace
{
    std::vector<int64_t> seeds()
    {
        std::vector<int64_t> all { 0, 1, 2, 3, 7, 42, 20261216, -1, -7, 0x5deece66d, int64_t (1) << 48, (int64_t (1) << 48) - 1,
                                   std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max() };
        std::mt19937_64 random (11);
        for (int i = 0; i < 500; ++i)
            all.push_back ((int64_t) random());
        return all;
    }
}

TEST (RandomGenerator, drawsWhatJucesRandomDrawsForTheSameSeed)
{
    for (const auto seed : seeds())
    {
        RandomGenerator ours (seed);
        juce::Random theirs (seed);
        // Mostly the walker's draw (a double in [0, 1)), with the others between, so each kind
        // is checked from every point in the sequence.
        for (int n = 0; n < 300; ++n)
        {
            if (n % 7 == 3)
                ASSERT_EQ (ours.nextInt(), theirs.nextInt()) << "seed " << seed << ", draw " << n;
            else if (n % 11 == 5)
                ASSERT_EQ (ours.nextInt64(), theirs.nextInt64()) << "seed " << seed << ", draw " << n;
            else
            {
                const double d = ours.nextDouble();
                ASSERT_EQ (d, theirs.nextDouble()) << "seed " << seed << ", draw " << n;
                ASSERT_TRUE (d >= 0.0 && d < 1.0);
            }
        }
    }
}

TEST (RandomGenerator, aNewSeedStartsItsSequenceAfresh)
{
    RandomGenerator ours (5);
    for (int n = 0; n < 10; ++n)
        ours.nextDouble();
    ours.setSeed (99);
    juce::Random theirs (99);
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ (ours.nextDouble(), theirs.nextDouble());
}

TEST (RandomGenerator, randomlySeededOnesDrawApart)
{
    // Two made one after the other (the second mixes in the first's seed and its own address).
    const RandomGenerator first, second;
    auto a = first, b = second;
    int same = 0;
    for (int n = 0; n < 8; ++n)
        same += a.nextInt() == b.nextInt() ? 1 : 0;
    EXPECT_LT (same, 8);
}
