// The voice analysis: per second of audio, and the block of 64 samples that ends with a detection.

#include "Support.h"

#include "analysis/InputAnalysis.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

    // The 64 samples that end with a detection, on a voiced history (so the gate lets the
    // detector through): the analysis's share of the worst block.
    void analysisBlockWithDetection (benchmark::State& state)
    {
        InputAnalysis a;
        a.prepare (48000);
        auto voice = SungVowel::phrase (48000);
        for (int n = 0; n < 4096 - 64; ++n)
            a.process (voice.next());

        for (auto _ : state)
        {
            double block[64];
            for (auto& x : block)
                x = voice.next();
            const auto start = std::chrono::steady_clock::now();
            for (double x : block)
                a.process (x);
            state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
            for (int n = 0; n < 512 - 64; ++n)
                a.process (voice.next());
        }
    }
}

BENCHMARK (analysisOneSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (analysisBlockWithDetection)->UseManualTime()->Unit (benchmark::kMicrosecond);
