#pragma once

#include "dsp/Stft.h"

#include <vector>

// Bloom's spectral smear: every bin takes a slow running average of its own magnitude over past
// frames (0.97 per frame, about a third of a second) and keeps the phase of the present frame.
// Owns an Stft that calls back into it: neither copied nor moved.
class SpectralAverager
{
public:
    static constexpr int numBins = Stft::numBins;

    SpectralAverager() = default;
    SpectralAverager (const SpectralAverager&) = delete;
    SpectralAverager& operator= (const SpectralAverager&) = delete;

    void prepare();
    // Every average back to 0 and the frames to their start; allocation-free, after a prepare.
    void reset() noexcept;

    // One sample through the smear; Stft::latency() samples late.
    float processSample (float x) noexcept { return stft.processSample (x); }

    const std::vector<float>& averages() const noexcept { return average; }

private:
    // The pass on one instruction-set path (On gives its register width).
    template <typename On> void passOn (On, float* bins, int count) noexcept;

    void frame (float* bins, int count) noexcept;

    Stft stft;
    std::vector<float> average = std::vector<float> ((size_t) numBins, 0.0f);
};
