// The Drone engine per second of audio, with a tick and a note change as the frame gives them.

#include "engines/DroneEngine.h"

#include <benchmark/benchmark.h>

namespace
{
    void droneOneSecond (benchmark::State& state)
    {
        const double rate = 48000;
        DroneEngine d;
        d.prepare (rate);
        d.setMode ((int) state.range (0));
        double l = 0, r = 0, sum = 0;
        int note = 0;
        for (auto _ : state)
        {
            for (int n = 0; n < 48000; ++n)
            {
                if (n % 960 == 0)
                    d.setDynamics (0.5, (n % 1920) == 0 ? 0.4 : 0.6);   // the cutoff moves on every tick
                if (n % 512 == 0)
                    d.setNote (57 + (note++ % 5));
                d.process (l, r);
                sum += l + r;
            }
            benchmark::DoNotOptimize (sum);
        }
        state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }
}

BENCHMARK (droneOneSecond)->ArgName ("mode")->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
