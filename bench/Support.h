#pragma once

#include "engines/Pass.h"
#include "dsp/FlushToZero.h"
#include "support/SungVowel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

// `count` samples of the sung phrase.
template <typename Sample>
std::vector<Sample> voiceSamples (double rate, size_t count)
{
    auto voice = SungVowel::phrase (rate);
    std::vector<Sample> samples (count);
    for (auto& x : samples)
        x = (Sample) voice.next();
    return samples;
}

// Each iteration runs perSample (sample index, voice sample) -> output over one second of
// audio, with denormals flushed as the processor runs its engines, and the speed is reported
// as seconds of audio per second of CPU.
template <typename PerSample>
void runOneSecond (benchmark::State& state, double rate, PerSample&& perSample)
{
    const auto input = voiceSamples<double> (rate, (size_t) rate);
    const ScopedFlushToZero flushToZero;
    double sum = 0;
    for (auto _ : state)
    {
        for (size_t n = 0; n < input.size(); ++n)
            sum += perSample ((int) n, input[n]);
        benchmark::DoNotOptimize (sum);
    }
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

// The same in passes of the engines' length (128 samples), as the processor runs them: perPass (index of the
// pass's first sample, its voice samples, their count) -> the sum of its outputs.
template <typename PerPass>
void runOneSecondInPasses (benchmark::State& state, double rate, PerPass&& perPass)
{
    constexpr int pass = maxPass;
    const auto input = voiceSamples<double> (rate, (size_t) rate);
    const ScopedFlushToZero flushToZero;
    double sum = 0;
    for (auto _ : state)
    {
        for (size_t n = 0; n < input.size(); n += pass)
            sum += perPass ((int) n, input.data() + n, (int) std::min<size_t> (pass, input.size() - n));
        benchmark::DoNotOptimize (sum);
    }
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

// The sum of n values of each side.
inline double sumOf (const double* left, const double* right, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += left[i] + right[i];
    return sum;
}
