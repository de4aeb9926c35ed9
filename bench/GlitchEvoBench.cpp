// The Glitch and Pitch Evo engines per second of audio, in passes of 128 as the processor runs them.

#include "Support.h"

#include "engines/GlitchEngine.h"
#include "engines/PitchEvoEngine.h"


#include <benchmark/benchmark.h>

namespace
{
    void glitchOneSecond (benchmark::State& state)
    {
        GlitchEngine g;
        g.prepare (48000);
        g.setMode ((int) state.range (0));
        double l[maxPass], r[maxPass];
        runOneSecondInPasses (state, 48000, [&] (int, const double* x, int n) { g.process (x, l, r, n); return sumOf (l, r, n); });
    }

    void evoOneSecond (benchmark::State& state)
    {
        PitchEvoEngine e;
        e.prepare (48000);
        e.setMode ((int) state.range (0));
        e.setLoudness (1.0);   // a chord change every four seconds
        double l[maxPass], r[maxPass];
        runOneSecondInPasses (state, 48000, [&] (int, const double*, int n) { e.process (l, r, n); return sumOf (l, r, n); });
    }
}

BENCHMARK (glitchOneSecond)->ArgName ("mode")->Arg (0)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (evoOneSecond)->ArgName ("mode")->Arg (0)->Arg (2)->Unit (benchmark::kMillisecond);
