#pragma once

#include "dsp/RandomGenerator.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Decides the Pitch Evo engine's next three notes from the notes recently sung and from its own
// present notes, by one of six patterns: Random, Sequential, Ascending, Fifths, Minimal, Mirror.
// Every draw comes from one generator shared by all patterns, in a fixed order.
class PitchWalker
{
public:
    static constexpr int maxHistory = 12;
    static constexpr std::array<int, 8> defaultHistory { 50, 53, 55, 57, 60, 62, 65, 67 };

    // Duplicates are weights.
    static constexpr int intervalsRandom[15] = { 0, 0, 5, 7, 12, -5, -7, -12, 3, -3, 14, 19, -12, 7, 0 };
    static constexpr int intervalsFifths[12] = { 0, 7, -7, 12, -12, 19, -5, 7, 0, 12, -12, 7 };
    static constexpr int intervalsMinimal[10] = { -2, -1, 0, 0, 0, 1, 2, 0, -1, 1 };

    enum Pattern { randomIntervals, sequential, ascending, fifths, minimal, mirror, numPatterns };

    PitchWalker();

    void bang() noexcept;
    void pushNote (int note) noexcept;
    void reset() noexcept;

    void setPattern (int index) noexcept;   // clamped to the patterns
    void seed (int64_t newSeed) noexcept { rng.setSeed (newSeed); }
    // The notes the next bang moves on from (Ascending, Minimal and Mirror step from them).
    void setNotes (const std::array<int, 3>& newNotes) noexcept { notes = newNotes; }

    const std::array<int, 3>& getNotes() const noexcept { return notes; }
    const std::vector<int>& getHistory() const noexcept { return history; }   // oldest first
    int getPattern() const noexcept { return pattern; }

private:
    void generateRandom() noexcept;
    void generateSequential() noexcept;
    void generateAscending() noexcept;
    void generateFifths() noexcept;
    void generateMinimal() noexcept;
    void generateMirror() noexcept;

    int pick (int count) noexcept { return (int) (rng.nextDouble() * count); }
    int historyNote() noexcept { return history[(size_t) pick ((int) history.size())]; }
    static int fold (int n, int lo, int hi) noexcept;

    std::array<int, 3> notes { 55, 62, 67 };
    std::vector<int> history;   // oldest first; never fewer than the eight defaults; its capacity is reserved once
    int pattern = randomIntervals;
    int seqIndex = 0;
    std::array<int, 3> direction { +1, -1, +1 };
    RandomGenerator rng;        // seeded randomly once, at construction
};
