// The whole sound per second of audio, alone and through the plug-in's processor, and the renderer
// on a one-minute file.

#include "Support.h"

#include "core/Halvorine.h"
#include "core/Texture.h"
#include "render/Renderer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <limits>
#include <cstdlib>

namespace
{
    // One second of the sung vowel in blocks, both sides alike.
    std::vector<std::vector<float>> voiceBlocks (double rate, int block)
    {
        auto voice = SungVowel::phrase (rate);
        std::vector<std::vector<float>> blocks ((size_t) ((int) rate / block), std::vector<float> ((size_t) block));
        for (auto& b : blocks)
            for (auto& x : b)
                x = (float) voice.next();
        return blocks;
    }

    void countSeconds (benchmark::State& state, double seconds)
    {
        state.counters["x_realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    }

    // Each iteration processes one second of audio through the sound, so the reported time is
    // the CPU cost of one second; real time divided by it is the headroom. Settings: parameter ID
    // and real value.
    void runOneSecond (benchmark::State& state, double rate, int block,
                       std::initializer_list<std::pair<const char*, float>> settings = {})
    {
        TextureParameters parameters;
        for (const auto& [id, value] : settings)
            parameters[params::indexOf (id)] = params::held (params::indexOf (id), value);
        Texture texture;
        texture.prepare (rate, block, parameters);

        const auto input = voiceBlocks (rate, block);
        std::vector<float> left ((size_t) block), right ((size_t) block);
        for (auto _ : state)
            for (const auto& b : input)
            {
                std::copy (b.begin(), b.end(), left.begin());
                std::copy (b.begin(), b.end(), right.begin());
                texture.process (left.data(), right.data(), left.data(), right.data(), block, parameters);
                benchmark::DoNotOptimize (left.data());
            }
        countSeconds (state, (double) input.size() * block / rate);
    }

    // args: sample rate, block size.
    void processOneSecond (benchmark::State& state)
    {
        runOneSecond (state, (double) state.range (0), (int) state.range (1));
    }

    // Every engine in its costliest mode at once: Bloom in Glass with Tremolo Wild, the Drone's
    // Overtones (with its saw layer), Glitch's Bug (wobble and ring), Pitch Evo's Hollow (with
    // its octaves), the Ghost's Chorus Thicken.
    void processOneSecondCostliest (benchmark::State& state)
    {
        runOneSecond (state, 48000, 512, { { "bloom_mode", 4.0f }, { "bloom_texture", 3.0f }, { "drone_mode", 2.0f },
                                           { "glitch_mode", 2.0f }, { "evo_mode", 2.0f }, { "ghost_mode", 4.0f } });
    }

    // The same through the plug-in's processor (the parameters read from the host's objects, the
    // meters published), at 48 kHz in blocks of 512.
    void processorOneSecond (benchmark::State& state)
    {
        constexpr double rate = 48000;
        constexpr int block = 512;
        Halvorine p;
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);

        const auto input = voiceBlocks (rate, block);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (auto _ : state)
            for (const auto& b : input)
            {
                buffer.copyFrom (0, 0, b.data(), block);
                buffer.copyFrom (1, 0, b.data(), block);
                p.processBlock (buffer, midi);
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
            }
        countSeconds (state, (double) input.size() * block / rate);
    }

    // The voice of the page's speed measurement (scripts/bench-web), from the WAV file
    // HALVORINE_BENCH_VOICE names (its first channel, at its rate), else a second of the sung
    // phrase at 48 kHz.
    std::pair<std::vector<float>, double> benchVoice()
    {
        if (const char* path = std::getenv ("HALVORINE_BENCH_VOICE"))
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (juce::File (path)), true));
            if (reader != nullptr && reader->lengthInSamples > 0)
            {
                juce::AudioBuffer<float> b (1, (int) reader->lengthInSamples);
                reader->read (&b, 0, b.getNumSamples(), 0, true, false);
                return { std::vector<float> (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples()), reader->sampleRate };
            }
        }
        return { voiceSamples<float> (48000, 48000), 48000.0 };
    }

    // A minute of the voice in blocks of 128 frames (a web page's render quantum), both inputs
    // the voice, then a minute of silence after it, as the page's module is measured
    // (web/bench/measure.mjs): three rounds, each from a freshly prepared core. The time is the
    // cost of one second of the voice (its cheapest round); the counters that of a second of the
    // silence, and the slowest block of each minute after its first second (each block's
    // quickest round, so that one the system interrupted does not count as the sound's) and the
    // voice's block slower than 99.9 % of them, in milliseconds.
    void minuteIn128FrameBlocks (benchmark::State& state)
    {
        constexpr int block = 128, rounds = 3;
        const auto [voice, rate] = benchVoice();
        const int blocks = (int) (60.0 * rate / block), warmUp = (int) std::ceil (rate / block);
        std::vector<float> left ((size_t) block), right ((size_t) block);
        std::vector<double> times ((size_t) (2 * blocks));
        double voiceCost = 0, silenceCost = 0;
        for (auto _ : state)
        {
            std::fill (times.begin(), times.end(), std::numeric_limits<double>::infinity());
            voiceCost = silenceCost = std::numeric_limits<double>::infinity();
            for (int round = 0; round < rounds; ++round)
            {
                Texture texture;
                texture.prepare (rate, block, {});
                size_t at = 0;
                double voiceTotal = 0, silenceTotal = 0;
                for (int b = 0; b < 2 * blocks; ++b)
                {
                    const bool silent = b >= blocks;
                    const auto start = std::chrono::steady_clock::now();
                    for (int i = 0; i < block; ++i)
                    {
                        left[(size_t) i] = right[(size_t) i] = silent ? 0.0f : voice[at];
                        at = at + 1 < voice.size() ? at + 1 : 0;
                    }
                    texture.process (left.data(), right.data(), left.data(), right.data(), block, {});
                    benchmark::DoNotOptimize (left.data());
                    const double took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
                    (silent ? silenceTotal : voiceTotal) += took;
                    times[(size_t) b] = std::min (times[(size_t) b], took);
                }
                voiceCost = std::min (voiceCost, voiceTotal / 60.0);
                silenceCost = std::min (silenceCost, silenceTotal / 60.0);
            }
            state.SetIterationTime (voiceCost / 1000.0);
        }
        const auto sorted = [&] (int from, int to)
        {
            std::vector<double> part (times.begin() + from, times.begin() + to);
            std::sort (part.begin(), part.end());
            return part;
        };
        const auto voiced = sorted (warmUp, blocks), quiet = sorted (blocks, 2 * blocks);
        state.counters["silence_ms_per_s"] = silenceCost;
        state.counters["worst_voice_block_ms"] = voiced.back();
        state.counters["voice_block_999_ms"] = voiced[(size_t) ((double) voiced.size() * 0.999)];
        state.counters["worst_silence_block_ms"] = quiet.back();
    }

    void renderOneMinute (benchmark::State& state)
    {
        const auto folder = juce::File::createTempFile ("halvorine-bench");
        folder.createDirectory();
        const auto in = folder.getChildFile ("voice.wav");
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (in), 44100, 1, 16, {}, 0));
            auto voice = SungVowel::phrase (44100);
            juce::AudioBuffer<float> b (1, 44100);
            for (int second = 0; second < 60; ++second)
            {
                for (int i = 0; i < 44100; ++i)
                    b.setSample (0, i, (float) voice.next());
                writer->writeFromAudioSampleBuffer (b, 0, 44100);
            }
        }

        render::Options options;
        options.inputPath = in.getFullPathName();
        options.outputPath = folder.getChildFile ("out.wav").getFullPathName();
        for (auto _ : state)
            if (render::renderFile (options))
                state.SkipWithError ("render failed");

        state.counters["x_realtime"] = benchmark::Counter (60.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
        folder.deleteRecursively();
    }
}

BENCHMARK (processOneSecondCostliest)->Unit (benchmark::kMillisecond);
BENCHMARK (processOneSecond)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 44100, 64 })->Args ({ 44100, 512 })
    ->Args ({ 48000, 64 })->Args ({ 48000, 512 })
    ->Args ({ 96000, 64 })->Args ({ 96000, 512 })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (processorOneSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (minuteIn128FrameBlocks)->UseManualTime()->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (renderOneMinute)->Unit (benchmark::kMillisecond)->Iterations (2);
