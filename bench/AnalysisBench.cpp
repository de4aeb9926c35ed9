// The voice analysis: per second of audio, and one pitch detection on its own.

#include "Support.h"

#include "analysis/InputAnalysis.h"

#include <benchmark/benchmark.h>

namespace
{
    void analysisOneSecond (benchmark::State& state)
    {
        const double rate = 48000;
        InputAnalysis a;
        a.prepare (rate);
        auto voice = SungVowel::phrase (rate);
        std::vector<double> input (48000);
        for (auto& x : input)
            x = voice.next();

        for (auto _ : state)
        {
            for (double x : input)
                a.process (x);
            benchmark::DoNotOptimize (a.note);
        }
        state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    // The worst case: a voiced history, so the gate lets the detector through and it scans far.
    void oneDetection (benchmark::State& state)
    {
        InputAnalysis a;
        a.prepare (44100);
        auto voice = SungVowel::phrase (44100);
        for (int n = 0; n < 4096; ++n)
            a.process (voice.next());

        for (auto _ : state)
        {
            a.detectPitch();
            benchmark::DoNotOptimize (a.note);
        }
    }
}

BENCHMARK (analysisOneSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (oneDetection)->Unit (benchmark::kMicrosecond);
