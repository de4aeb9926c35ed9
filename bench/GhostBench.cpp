// The phase-vocoder shifter, the Ghost engine, the worst single block of the whole plug-in and
// the memory one instance holds.

#include "Support.h"

#include "core/Halvorine.h"
#include "core/Texture.h"
#include "dsp/VectorMath.h"
#include "engines/GhostEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>

namespace
{
    // One hop of the shifter: 512 pushes, the last running the frame (two transforms and the
    // phase-vocoder pass).
    void shifterOneFrame (benchmark::State& state)
    {
        PitchShifterPV pv;
        pv.prepare (0.5);
        const auto input = voiceSamples<float> (48000, 512);

        float sink = 0;
        for (auto _ : state)
            for (float x : input)
                sink += pv.processSample (x);
        benchmark::DoNotOptimize (sink);
    }

    void ghostOneSecond (benchmark::State& state)
    {
        GhostEngine g;
        g.prepare (48000);
        g.setMode ((int) state.range (0));
        g.setLoudness (0.6);
        double out[maxPass];
        runOneSecondInPasses (state, 48000, [&] (int, const double* x, int n)
        {
            g.processUnsaturated (x, out, n);
            vectormath::tanhSingle (out, out, n);
            double sum = 0;
            for (int i = 0; i < n; ++i)
                sum += GhostEngine::outputCeiling * out[i];
            return sum;
        });
    }

    // Blocks of 64 from prepare: every eighth block holds sample 512 k, where the pitch detection
    // and both spectral frames (Bloom's and the Ghost's) fall together. Only that block is timed.
    void worstBlockOf64 (benchmark::State& state)
    {
        const double rate = 48000;
        Texture texture;
        const TextureParameters parameters;
        texture.prepare (rate, 64, parameters);
        auto voice = SungVowel::phrase (rate);
        std::vector<float> left (64), right (64);

        auto fill = [&]
        {
            for (int i = 0; i < 64; ++i)
                left[(size_t) i] = right[(size_t) i] = (float) voice.next();
        };
        auto process = [&] { texture.process (left.data(), right.data(), left.data(), right.data(), 64, parameters); };

        for (auto _ : state)
        {
            for (int b = 0; b < 7; ++b)
            {
                fill();
                process();
            }
            fill();
            const auto start = std::chrono::steady_clock::now();
            process();
            state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
        state.counters["block_ms_budget"] = 64.0 / rate * 1000.0;
    }

   #ifdef _WIN32
    std::size_t heapInUse()   // the C library's heap, block by block
    {
        _HEAPINFO entry {};
        std::size_t used = 0;
        while (_heapwalk (&entry) == _HEAPOK)
            if (entry._useflag == _USEDENTRY)
                used += entry._size;
        return used;
    }
   #else
    std::size_t heapInUse()
    {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }
   #endif

    // Not a speed: the bytes one prepared instance holds, as a counter.
    void instanceMemory (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        double megabytes = 0;
        for (auto _ : state)
        {
            const auto before = heapInUse();
            auto p = std::make_unique<Halvorine>();
            p->prepareToPlay (rate, 512);
            megabytes = (double) (heapInUse() - before) / (1024.0 * 1024.0);
        }
        state.counters["MB"] = megabytes;
    }
}

BENCHMARK (shifterOneFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (ghostOneSecond)->ArgName ("mode")->Arg (0)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (worstBlockOf64)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (instanceMemory)->ArgName ("rate")->Arg (48000)->Arg (96000)->Iterations (1)->Unit (benchmark::kMillisecond);
