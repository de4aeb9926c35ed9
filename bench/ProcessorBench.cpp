// The whole plug-in per second of audio, and the renderer on a one-minute file.

#include "Support.h"

#include "core/Halvorine.h"
#include "render/Renderer.h"

#include <benchmark/benchmark.h>

namespace
{
    // args: sample rate, block size. Each iteration processes one second of audio, so the
    // reported time is the CPU cost of one second; real time divided by it is the headroom.
    void processOneSecond (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        const int block = (int) state.range (1);

        Halvorine p;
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

BENCHMARK (processOneSecond)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 44100, 64 })->Args ({ 44100, 512 })
    ->Args ({ 48000, 64 })->Args ({ 48000, 512 })
    ->Args ({ 96000, 64 })->Args ({ 96000, 512 })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (renderOneMinute)->Unit (benchmark::kMillisecond)->Iterations (2);
