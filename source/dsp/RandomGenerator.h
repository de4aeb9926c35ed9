#pragma once

#include <cstdint>

// A 48-bit linear congruential generator (multiplier 0x5DEECE66D, increment 11, the upper 32 of
// the 48 bits drawn): the sequence JUCE's Random gives for the same seed, so that a seed keeps
// the pitch patterns it always gave. A plain value: copying it copies its sequence.
class RandomGenerator
{
public:
    RandomGenerator() { seedRandomly(); }
    explicit RandomGenerator (int64_t seed) noexcept : state (seed) {}

    void setSeed (int64_t newSeed) noexcept { state = newSeed; }

    // A seed that differs from one generator to the next and from run to run: the previous
    // generator's, its address and the clocks, mixed in through draws.
    void seedRandomly();

    // The next 32 bits, as a signed int.
    int nextInt() noexcept
    {
        state = (int64_t) (((uint64_t) state * 0x5deece66dULL + 11) & 0xffffffffffffULL);
        return (int) (uint32_t) (state >> 16);
    }

    // In [0, 1): the next 32 bits, unsigned, over 2^32.
    double nextDouble() noexcept { return (uint32_t) nextInt() / 4294967296.0; }

    // Two draws: the first the upper half.
    int64_t nextInt64() noexcept
    {
        const auto upper = (uint64_t) (uint32_t) nextInt();
        return (int64_t) ((upper << 32) | (uint64_t) (uint32_t) nextInt());
    }

private:
    void combineSeed (int64_t value) noexcept { state ^= nextInt64() ^ value; }

    int64_t state = 1;
};
