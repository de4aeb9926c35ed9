// The whole plug-in per second of audio, and the renderer on a one-minute file.

#include "Support.h"

#include "core/Halvorine.h"
#include "render/Renderer.h"

#include <benchmark/benchmark.h>

namespace
{
    // Each iteration processes one second of audio, so the reported time is the CPU cost of one
    // second; real time divided by it is the headroom. Settings: parameter ID and real value.
    void runOneSecond (benchmark::State& state, double rate, int block,
                       std::initializer_list<std::pair<const char*, float>> settings = {})
    {
        Halvorine p;
        for (const auto& [id, value] : settings)
        {
            auto* parameter = p.apvts.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);

        const int blocks = (int) rate / block;
        auto voice = SungVowel::phrase (rate);
        std::vector<juce::AudioBuffer<float>> input ((size_t) blocks, juce::AudioBuffer<float> (2, block));
        for (auto& b : input)
            for (int i = 0; i < block; ++i)
            {
                const auto x = (float) voice.next();
                b.setSample (0, i, x);
                b.setSample (1, i, x);
            }

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (auto _ : state)
            for (const auto& b : input)
            {
                buffer.makeCopyOf (b, true);
                p.processBlock (buffer, midi);
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
            }

        state.counters["x_realtime"] = benchmark::Counter ((double) blocks * block / rate * (double) state.iterations(),
                                                           benchmark::Counter::kIsRate);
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

BENCHMARK (renderOneMinute)->Unit (benchmark::kMillisecond)->Iterations (2);
