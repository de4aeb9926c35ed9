#pragma once

#include <juce_core/juce_core.h>

#include <array>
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

    PitchWalker();

    void bang() noexcept;
    void pushNote (int note) noexcept;
    void reset() noexcept;

    // Fields in the order of their design; public for inspection.
    std::array<int, 3> notes { 55, 62, 67 };
    std::vector<int> history;   // oldest first; its capacity is reserved once, so it never reallocates
    int pattern = 0;            // 0 Random, 1 Sequential, 2 Ascending, 3 Fifths, 4 Minimal, 5 Mirror
    int seqIndex = 0;
    std::array<int, 3> direction { +1, -1, +1 };
    juce::Random rng;           // seeded randomly once, at construction

    void generateRandom() noexcept;
    void generateSequential() noexcept;
    void generateAscending() noexcept;
    void generateFifths() noexcept;
    void generateMinimal() noexcept;
    void generateMirror() noexcept;

private:
    int pick (int count) noexcept { return (int) (rng.nextDouble() * count); }
    int historyNote() noexcept { return history[(size_t) pick ((int) history.size())]; }
    static int fold (int n, int lo, int hi) noexcept;
};
