#pragma once

#include "dsp/Constants.h"
#include "dsp/Stft.h"

#include <vector>

// Phase-vocoder pitch shifter: each frame's bins are analysed into magnitudes and measured
// frequencies, moved to the bins of the shifted frequencies, and resynthesised with
// accumulated phases. Spectral arithmetic is single precision. Owns an Stft that calls back
// into it: neither copied nor moved.
class PitchShifterPV
{
public:
    static constexpr int numBins = Stft::numBins;

    PitchShifterPV() = default;
    PitchShifterPV (const PitchShifterPV&) = delete;
    PitchShifterPV& operator= (const PitchShifterPV&) = delete;
    static constexpr float twoPi = (float) constants::twoPi;
    // How far a sinusoid centred on bin k turns in one hop: k times this.
    static constexpr float binAdvance = (float) (constants::twoPi * Stft::hop / Stft::size);

    // At least four hops a frame: a bin's measured deviation then spans two bins either side
    // of its centre before the wrap into [-pi, pi] makes it ambiguous.
    static_assert (Stft::size % Stft::hop == 0 && Stft::size / Stft::hop >= 4,
                   "the frequency measurement needs a whole number of at least four hops per frame");

    // Clears every phase and frequency memory.
    void prepare (double newRatio);
    // The same memories cleared and the frames back to their start, allocation-free (after a prepare).
    void reset() noexcept;

    // One sample through the shifter; Stft::latency() samples late.
    float processSample (float x) noexcept { return stft.processSample (x); }

    // The per-frame processing, on numBins interleaved complex bins (public so it can be tested
    // on a spectrum of its own).
    void frame (float* spectrum) noexcept;

    // What the last frame left behind, per bin.
    float previousPhase (int bin) const noexcept { return lastPhase[(size_t) bin]; }       // analysis
    float measuredFrequency (int bin) const noexcept { return binFreq[(size_t) bin]; }     // output, in bins
    float accumulatedPhase (int bin) const noexcept { return sumPhase[(size_t) bin]; }     // output

private:
    // The pass on one instruction-set path (On gives its register width).
    template <typename On> void passOn (On, float* S) noexcept;

    double ratio = 0.5;
    Stft stft;
    std::vector<float> lastPhase, sumPhase, power, binFreq, peak;
    std::vector<int> target;   // the output bin of each analysis bin, or -1
};
