// The STFT frame driver and the Bloom engine.

#include "Support.h"

#include "dsp/Stft.h"
#include "dsp/VectorMath.h"
#include "engines/BloomEngine.h"

#include <benchmark/benchmark.h>

namespace
{
    // One hop: 512 pushes, the last of which runs a whole frame (two 2048-point transforms).
    void stftOneFrame (benchmark::State& state)
    {
        Stft stft;
        float sink = 0;
        stft.prepare ([&] (float* bins, int) { sink += bins[2]; });
        // The phrase's first 512 samples make up one hop, so each pass over them completes exactly
        // one frame, and every iteration replays the same input into the running stft state.
        const auto input = voiceSamples<float> (48000, 512);

        for (auto _ : state)
            for (float x : input)
                sink += stft.processSample (x);
        benchmark::DoNotOptimize (sink);
    }

    void bloomOneSecond (benchmark::State& state)
    {
        BloomEngine b;
        b.prepare (48000);
        b.setMode ((int) state.range (0));
        b.setTexture ((int) state.range (1));
        double l[maxPass], r[maxPass];
        runOneSecondInPasses (state, 48000, [&] (int, const double* x, int n)
        {
            // The engine leaves the saturation to its caller, so the tanh runs here, in place on
            // each side, and its cost counts towards the measured second.
            b.processUnsaturated (x, l, r, n);
            vectormath::tanhSingle (l, l, n);
            vectormath::tanhSingle (r, r, n);
            return sumOf (l, r, n);
        });
    }
}

BENCHMARK (stftOneFrame)->Unit (benchmark::kMicrosecond);
// Each Args pair is mode then texture, read back as range (0) and range (1): 0/0, then 4/3.
BENCHMARK (bloomOneSecond)->ArgNames ({ "mode", "texture" })->Args ({ 0, 0 })->Args ({ 4, 3 })->Unit (benchmark::kMillisecond);
