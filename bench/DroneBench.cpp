// The Drone engine per second of audio in passes of 128, as the processor runs it, with a tick
// and a note change as the frame gives them.

#include "Support.h"

#include "engines/DroneEngine.h"

#include <benchmark/benchmark.h>

namespace
{
    void droneOneSecond (benchmark::State& state)
    {
        DroneEngine d;
        d.prepare (48000);
        d.setMode ((int) state.range (0));
        int note = 0;
        double l[maxPass], r[maxPass];
        runOneSecondInPasses (state, 48000, [&] (int first, const double*, int n)
        {
            const int tick = (first + 959) / 960;   // the next tick at or after the pass's start
            if (tick * 960 < first + n)
                d.setDynamics (0.5, tick % 2 == 0 ? 0.4 : 0.6);   // the cutoff moves on every tick
            if (first % 512 == 0)
                d.setNote (57 + (note++ % 5));
            d.process (l, r, n);
            return sumOf (l, r, n);
        });
    }
}

BENCHMARK (droneOneSecond)->ArgName ("mode")->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
