// The Glitch and Pitch Evo engines per second of audio.

#include "VoiceSignal.h"

#include "engines/GlitchEngine.h"
#include "engines/PitchEvoEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

namespace
{
    void glitchOneSecond (benchmark::State& state)
    {
        const double rate = 48000;
        GlitchEngine g;
        g.prepare (rate);
        g.setMode ((int) state.range (0));
        VoiceSignal voice (rate);
        std::vector<double> input (48000);
        for (auto& x : input)
            x = voice.next();

        const juce::ScopedNoDenormals noDenormals;
        double l = 0, r = 0, sum = 0;
        for (auto _ : state)
        {
            for (double x : input)
            {
                g.process (x, l, r);
                sum += l + r;
            }
            benchmark::DoNotOptimize (sum);
        }
        state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    void evoOneSecond (benchmark::State& state)
    {
        const double rate = 48000;
        PitchEvoEngine e;
        e.prepare (rate);
        e.setMode ((int) state.range (0));
        e.setLoudness (1.0);   // a chord change every four seconds

        const juce::ScopedNoDenormals noDenormals;
        double l = 0, r = 0, sum = 0;
        for (auto _ : state)
        {
            for (int n = 0; n < 48000; ++n)
            {
                e.process (l, r);
                sum += l + r;
            }
            benchmark::DoNotOptimize (sum);
        }
        state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }
}

BENCHMARK (glitchOneSecond)->ArgName ("mode")->Arg (0)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (evoOneSecond)->ArgName ("mode")->Arg (0)->Arg (2)->Unit (benchmark::kMillisecond);
