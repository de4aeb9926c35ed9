#pragma once

// The class SpectralAverager: Bloom's magnitude smear.

#include "dsp/Stft.h"

#include <vector>

// Spectral smear: every bin takes a slow running average of its own magnitude over past frames
// (0.97 per frame, about a third of a second) and keeps the phase of the present frame.
class SpectralAverager
{
public:
    static constexpr int order = 11;
    static constexpr int hop = 512;
    static constexpr int numBins = (1 << order) / 2 + 1;

    void prepare();

    // One sample through the smear; 2048 samples of latency.
    float processSample (float x) noexcept { return stft.processSample (x); }

    const std::vector<float>& averages() const noexcept { return average; }

private:
    void frame (float* bins, int count) noexcept;

    Stft stft;
    std::vector<float> average = std::vector<float> ((size_t) numBins, 0.0f);
};
