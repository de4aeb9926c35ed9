#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// A voice-like test signal: a sawtooth-ish glottal train on 220 Hz with a 5 Hz vibrato,
// through a crude formant tilt, with a syllable envelope of 3 Hz.
struct VoiceSignal
{
    double rate;
    double phase = 0.0, time = 0.0, low = 0.0;

    explicit VoiceSignal (double sampleRate) : rate (sampleRate) {}

    float next() noexcept
    {
        const double f = 220.0 * std::pow (2.0, 0.3 / 12.0 * std::sin (2 * M_PI * 5.0 * time));
        phase += f / rate;
        phase -= std::floor (phase);
        low += 0.2 * ((2.0 * phase - 1.0) - low);
        const double envelope = 0.55 + 0.45 * std::sin (2 * M_PI * 3.0 * time);
        time += 1.0 / rate;
        return (float) (0.5 * envelope * low);
    }
};

// `count` samples of the voice-like signal.
template <typename Sample>
std::vector<Sample> voiceSamples (double rate, size_t count)
{
    VoiceSignal voice (rate);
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
    const juce::ScopedNoDenormals noDenormals;
    double sum = 0;
    for (auto _ : state)
    {
        for (size_t n = 0; n < input.size(); ++n)
            sum += perSample ((int) n, input[n]);
        benchmark::DoNotOptimize (sum);
    }
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
