#include "engines/PitchWalker.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace
{
    using Notes = std::array<int, 3>;

    int fold (int n, int lo, int hi)
    {
        while (n > hi) n -= 12;
        while (n < lo) n += 12;
        return n;
    }

    // The draws a generator seeded with `seed` will make, in order.
    std::vector<double> draws (int64_t seed, int count)
    {
        RandomGenerator r (seed);
        std::vector<double> d;
        for (int i = 0; i < count; ++i)
            d.push_back (r.nextDouble());
        return d;
    }

    int pickOf (double draw, int count) { return (int) (draw * count); }

    // The first seed from `start` whose first draw lies in [from, to).
    int64_t seedWithFirstDraw (double from, double to)
    {
        for (int64_t seed = 1;; ++seed)
            if (const double d = draws (seed, 1)[0]; d >= from && d < to)
                return seed;
    }

    PitchWalker walker (int pattern, int64_t seed)
    {
        PitchWalker w;
        w.setPattern (pattern);
        w.seed (seed);
        return w;
    }

    const std::vector<int> defaults { 50, 53, 55, 57, 60, 62, 65, 67 };
}

TEST (PitchWalker, sequentialWalksRootFifthAndOctaveThroughTheHistory)
{
    PitchWalker w = walker (1, 1);
    const std::vector<Notes> expected { { 50, 57, 62 }, { 53, 60, 65 }, { 55, 62, 67 }, { 57, 64, 69 },
                                        { 60, 67, 72 }, { 62, 69, 74 }, { 65, 72, 77 }, { 67, 74, 79 },
                                        { 50, 57, 62 } };
    for (const auto& notes : expected)
    {
        w.bang();
        EXPECT_EQ (w.getNotes(), notes);
    }

    PitchWalker high = walker (1, 1);
    for (int n = 0; n < PitchWalker::maxHistory; ++n)
        high.pushNote (80);
    high.bang();
    EXPECT_EQ (high.getNotes(), (Notes { 80, 75, 80 }));   // 87 and 92 folded down
}

TEST (PitchWalker, randomPatternsFollowTheirDrawsInOrder)
{
    // For each pattern and seed, the notes computed here by hand from the same draws.
    for (int64_t seed : { 1, 2, 3, 42, 20261216 })
    {
        const auto d = draws (seed, 12);
        {
            PitchWalker w = walker (0, seed);   // Random: i, j per voice; voice 0 draws u after its j
            w.bang();
            Notes expected;
            size_t k = 0;
            for (int v = 0; v < 3; ++v)
            {
                const int i = pickOf (d[k++], 8), j = pickOf (d[k++], 15);
                int n = fold (defaults[(size_t) i] + PitchWalker::intervalsRandom[j], 36, 84);
                if (v == 0 && d[k++] < 0.3 && n >= 42)
                    n -= 12;
                expected[(size_t) v] = n;
            }
            EXPECT_EQ (w.getNotes(), expected) << "Random, seed " << seed;
        }
        {
            PitchWalker w = walker (3, seed);   // Fifths: i, j per voice
            w.bang();
            Notes expected;
            for (size_t v = 0; v < 3; ++v)
                expected[v] = fold (defaults[(size_t) pickOf (d[2 * v], 8)] + PitchWalker::intervalsFifths[pickOf (d[2 * v + 1], 12)], 36, 84);
            EXPECT_EQ (w.getNotes(), expected) << "Fifths, seed " << seed;
        }
        {
            PitchWalker w = walker (4, seed);   // Minimal: j0, j1, then j2, from 55, 62, 67
            w.bang();
            const Notes expected { fold (55 + PitchWalker::intervalsMinimal[pickOf (d[0], 10)], 42, 78),
                                   fold (62 + PitchWalker::intervalsMinimal[pickOf (d[1], 10)], 42, 78),
                                   fold (67 + PitchWalker::intervalsMinimal[pickOf (d[2], 10)], 42, 78) };
            EXPECT_EQ (w.getNotes(), expected) << "Minimal, seed " << seed;
        }
        {
            PitchWalker w = walker (2, seed);   // Ascending: one step per voice, no restart from here
            w.bang();
            const int steps[] { 2, 3, 5 };
            const Notes expected { 55 + steps[pickOf (d[0], 3)], 62 + steps[pickOf (d[1], 3)], 67 + steps[pickOf (d[2], 3)] };
            EXPECT_EQ (w.getNotes(), expected) << "Ascending, seed " << seed;
        }
        {
            PitchWalker w = walker (5, seed);   // Mirror: steps of 1..4 in directions +1, -1, +1
            w.bang();
            const Notes expected { 55 + (int) (d[0] * 4 + 1), 62 - (int) (d[1] * 4 + 1), 67 + (int) (d[2] * 4 + 1) };
            EXPECT_EQ (w.getNotes(), expected) << "Mirror, seed " << seed;
        }
    }
}

TEST (PitchWalker, ascendingRestartsPastEightyFourFromAHistoryNoteAnOctaveDown)
{
    const auto seed = seedWithFirstDraw (0.0, 1.0 / 3);   // voice 0 steps by 2
    const auto d = draws (seed, 2);
    PitchWalker w = walker (2, seed);
    w.setNotes ({ 83, 60, 70 });
    w.bang();
    EXPECT_EQ (w.getNotes()[0], fold (defaults[(size_t) pickOf (d[1], 8)] - 12, 36, 60));
    EXPECT_GE (w.getNotes()[0], 36);
    EXPECT_LE (w.getNotes()[0], 60);
}

TEST (PitchWalker, minimalFoldsBackIntoFortyTwoToSeventyEight)
{
    const auto seed = seedWithFirstDraw (0.6, 0.7);   // voice 0 draws +2
    PitchWalker w = walker (4, seed);
    w.setNotes ({ 78, 60, 60 });
    w.bang();
    EXPECT_EQ (w.getNotes()[0], 68);   // 80 folded down an octave
}

TEST (PitchWalker, mirrorTurnsAtTheSungRangeWidenedByFive)
{
    const auto seed = seedWithFirstDraw (0.25, 0.5);   // voice 0 steps by 2
    PitchWalker w = walker (5, seed);                  // default history: bounds 45 and 72
    w.setNotes ({ 71, 60, 60 });
    w.bang();
    EXPECT_EQ (w.getNotes()[0], 73);   // one step past the bound, not reflected
    w.bang();
    EXPECT_LT (w.getNotes()[0], 73);   // and back down
}

TEST (PitchWalker, historyAcceptsTwentyFourToNinetySixAndKeepsTwelve)
{
    PitchWalker w;
    const auto* storage = w.getHistory().data();
    w.pushNote (20);
    w.pushNote (97);
    EXPECT_EQ (w.getHistory(), defaults);

    for (int note : { 24, 96, 70, 71 })
        w.pushNote (note);
    EXPECT_EQ (w.getHistory().size(), 12u);
    w.pushNote (72);   // the fifth accepted note drops the oldest
    EXPECT_EQ (w.getHistory().size(), 12u);
    EXPECT_EQ (w.getHistory().front(), 53);
    EXPECT_EQ (w.getHistory().back(), 72);

    for (int n = 0; n < 1000; ++n)
        w.pushNote (30 + n % 60);
    EXPECT_EQ (w.getHistory().size(), 12u);
    EXPECT_EQ (w.getHistory().data(), storage) << "the history reallocated";
}

TEST (PitchWalker, resetRestoresNotesHistoryCounterAndDirections)
{
    PitchWalker w = walker (1, 5);
    for (int note : { 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52 })
        w.pushNote (note);
    w.bang();
    w.reset();
    EXPECT_EQ (w.getNotes(), (Notes { 55, 62, 67 }));
    EXPECT_EQ (w.getHistory(), defaults);
    EXPECT_EQ (w.getPattern(), 1);
    w.bang();   // the counter starts again at the oldest note
    EXPECT_EQ (w.getNotes(), (Notes { 50, 57, 62 }));

    // The directions start again at up, down, up: a Mirror walker that has turned at its
    // bounds steps that way again after a reset.
    PitchWalker m = walker (5, 11);
    for (int n = 0; n < 40; ++n)
        m.bang();
    m.reset();
    m.seed (3);
    m.bang();
    const auto d = draws (3, 3);
    EXPECT_EQ (m.getNotes(), (Notes { 55 + (int) (d[0] * 4 + 1), 62 - (int) (d[1] * 4 + 1), 67 + (int) (d[2] * 4 + 1) }));
}

TEST (PitchWalker, everyPatternKeepsTheNotesBetweenThirtyAndNinety)
{
    for (int pattern = 0; pattern < 6; ++pattern)
    {
        PitchWalker w = walker (pattern, 99 + pattern);
        for (int n = 0; n < 5000; ++n)
        {
            if (n % 3 == 0)
                w.pushNote (24 + (n * 7) % 73);
            w.bang();
            for (int note : w.getNotes())
                ASSERT_TRUE (note >= 30 && note <= 90) << "pattern " << pattern << ", bang " << n << ": " << note;
        }
    }
}
