// The STFT frame driver and the Bloom engine.

#include "VoiceSignal.h"

#include "dsp/Stft.h"
#include "engines/BloomEngine.h"

#include <benchmark/benchmark.h>

namespace
{
    // One hop: 512 pushes, the last of which runs a whole frame (two 2048-point transforms).
    void stftOneFrame (benchmark::State& state)
    {
        Stft stft;
        float sink = 0;
        stft.prepare (11, 512, [&] (float* bins, int) { sink += bins[2]; });
        VoiceSignal voice (48000);
        std::vector<float> input (512);
        for (auto& x : input)
            x = voice.next();

        for (auto _ : state)
            for (float x : input)
                sink += stft.processSample (x);
        benchmark::DoNotOptimize (sink);
    }

    void bloomOneSecond (benchmark::State& state)
    {
        const double rate = 48000;
        BloomEngine b;
        b.prepare (rate);
        b.setMode ((int) state.range (0));
        b.setTexture ((int) state.range (1));
        VoiceSignal voice (rate);
        std::vector<double> input (48000);
        for (auto& x : input)
            x = voice.next();

        const juce::ScopedNoDenormals noDenormals;   // as the processor runs it
        double l = 0, r = 0, sum = 0;
        for (auto _ : state)
        {
            for (double x : input)
            {
                b.process (x, l, r);
                sum += l + r;
            }
            benchmark::DoNotOptimize (sum);
        }
        state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }
}

BENCHMARK (stftOneFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (bloomOneSecond)->ArgNames ({ "mode", "texture" })->Args ({ 0, 0 })->Args ({ 4, 3 })->Unit (benchmark::kMillisecond);
