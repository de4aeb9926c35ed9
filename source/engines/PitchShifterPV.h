#pragma once

#include "dsp/Stft.h"

#include <vector>

// Phase-vocoder pitch shifter: each frame's bins are analysed into magnitudes and measured
// frequencies, moved to the bins of the shifted frequencies, and resynthesised with
// accumulated phases. Spectral arithmetic is single precision.
class PitchShifterPV
{
public:
    static constexpr int order = 11;
    static constexpr int hop = 512;
    static constexpr int numBins = (1 << order) / 2 + 1;
    static constexpr float halfPi = 1.5707964f;
    static constexpr float twoPi = 6.2831855f;

    // Clears every phase and frequency memory.
    void prepare (double newRatio);

    // One sample through the shifter; 2048 samples of latency.
    float processSample (float x) noexcept { return stft.processSample (x); }

    // The per-frame processing, on 1025 interleaved complex bins (public so it can be tested on
    // a spectrum of its own).
    void frame (float* spectrum) noexcept;

    double ratio = 0.5;
    Stft stft;
    std::vector<float> lastPhase, sumPhase, power, binFreq, peak;
};
