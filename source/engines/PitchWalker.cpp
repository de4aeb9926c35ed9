#include "PitchWalker.h"

#include <algorithm>

PitchWalker::PitchWalker()
{
    history.reserve (maxHistory + 1);   // a push may hold 13 notes for a moment
    history.assign (defaultHistory.begin(), defaultHistory.end());
}

// The pattern and the generator's state are kept, so repeating a run exactly also takes a new
// seed. Eight notes fit the reserved capacity, so nothing is allocated.
void PitchWalker::reset() noexcept
{
    history.assign (defaultHistory.begin(), defaultHistory.end());
    notes = { 55, 62, 67 };
    seqIndex = 0;
    direction = { +1, -1, +1 };
}

void PitchWalker::pushNote (int note) noexcept
{
    if (note < 24 || note > 96)
        return;

    history.push_back (note);
    if ((int) history.size() > maxHistory)
        history.erase (history.begin());
}

// Needs hi - lo of at least 11, or the upward loop could end above hi. With 36 to 84, 86 becomes
// 74 and 30 becomes 42.
int PitchWalker::fold (int n, int lo, int hi) noexcept
{
    while (n > hi)
        n -= 12;
    while (n < lo)
        n += 12;
    return n;
}

void PitchWalker::setPattern (int index) noexcept
{
    pattern = std::clamp (index, 0, numPatterns - 1);
}

// The history never holds fewer than the eight notes it starts with, so every pattern has
// notes to draw from and Mirror a range to turn at.
void PitchWalker::bang() noexcept
{
    switch (pattern)
    {
        case sequential: generateSequential(); break;
        case ascending:  generateAscending(); break;
        case fifths:     generateFifths(); break;
        case minimal:    generateMinimal(); break;
        case mirror:     generateMirror(); break;
        default:         generateRandom(); break;
    }
}

void PitchWalker::generateRandom() noexcept
{
    for (size_t v = 0; v < 3; ++v)
    {
        const int i = pick ((int) history.size());
        const int j = pick ((int) std::size (intervalsRandom));
        int n = fold (history[(size_t) i] + intervalsRandom[j], 36, 84);

        if (v == 0)
        {
            const double u = rng.nextDouble();   // drawn whatever n is
            // The drop comes after the fold, so the first voice can reach 30, below the 36 the
            // fold keeps to.
            if (u < 0.3 && n >= 42)
                n -= 12;
        }
        notes[v] = n;
    }
}

void PitchWalker::generateSequential() noexcept
{
    const int r = history[(size_t) (seqIndex % (int) history.size())];
    seqIndex += 1;
    notes = { fold (r, 36, 84), fold (r + 7, 36, 84), fold (r + 12, 36, 84) };
}

void PitchWalker::generateAscending() noexcept
{
    static constexpr int steps[3] = { 2, 3, 5 };

    for (auto& note : notes)
    {
        note += steps[pick ((int) std::size (steps))];
        if (note >= 85)
            note = fold (historyNote() - 12, 36, 60);   // the only fold: a restart down low
    }
}

void PitchWalker::generateFifths() noexcept
{
    for (auto& note : notes)
    {
        const int i = pick ((int) history.size());
        const int j = pick ((int) std::size (intervalsFifths));
        note = fold (history[(size_t) i] + intervalsFifths[j], 36, 84);
    }
}

void PitchWalker::generateMinimal() noexcept
{
    const int j0 = pick ((int) std::size (intervalsMinimal));
    const int j1 = pick ((int) std::size (intervalsMinimal));
    notes[0] = fold (notes[0] + intervalsMinimal[j0], 42, 78);
    notes[1] = fold (notes[1] + intervalsMinimal[j1], 42, 78);
    const int j2 = pick ((int) std::size (intervalsMinimal));
    notes[2] = fold (notes[2] + intervalsMinimal[j2], 42, 78);
}

// The note is not reflected: it may step past a bound once, and the next bang turns it back.
void PitchWalker::generateMirror() noexcept
{
    const auto [smallest, largest] = std::minmax_element (history.begin(), history.end());
    const int lo = *smallest - 5, hi = *largest + 5;

    for (size_t v = 0; v < 3; ++v)
    {
        // nextDouble stays below 1, so s is 1 to 4.
        const int s = (int) (rng.nextDouble() * 4 + 1);
        const int c = notes[v] + direction[v] * s;
        // With the default history the bounds are 45 and 72: 71 + 3 gives 74, which is kept while
        // the direction turns to -1.
        if (c >= hi || c <= lo)
            direction[v] = c <= lo ? +1 : -1;
        notes[v] = fold (c, 30, 90);
    }
}
