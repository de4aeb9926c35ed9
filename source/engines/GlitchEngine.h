#pragma once

#include "Pass.h"
#include "dsp/DelayLine.h"
#include "dsp/LinearRamp.h"
#include "dsp/ResonantLowpass.h"
#include "dsp/SineOscillator.h"

#include <vector>

// A stuttering, pitch-bent loop of the voice: a 0.6 s ring recorded without pause, a fixed
// region at its start replayed by a wobbling play head, a low-pass, an 80 Hz ring modulation and
// two gliding echo taps, one per side. No feedback anywhere, no random numbers.
class GlitchEngine
{
public:
    // One row per "Glitch Mode" choice: the play head's advance per sample and its wobble depth
    // (samples per sample, at 0.3 Hz), the tone filter, the left and right echo taps, the length
    // of the replayed region and the depth of the 80 Hz ring modulation.
    struct Mode { double speed, wobbleDepth, toneHz, leftMs, rightMs, grainMs, ringDepth; };
    static constexpr Mode modes[] = {
        { 1.5, 0.12, 2500, 120, 280, 150, 0.0 },   // Granular
        { 1.0, 0.0, 5000, 5, 11, 150, 0.9 },       // Robotic
        { 1.78, 0.6, 700, 35, 880, 80, 0.3 },      // Bug
        { 0.5, 0.05, 2000, 400, 650, 560, 0.0 },   // Frozen
        { 4.0, 0.9, 7000, 3, 6, 30, 0.0 },         // Static
    };

    // At rates below about 160 Hz the region would be shorter than the play head's longest
    // step (4.9 samples, Static's), so one wrap a sample could no longer hold the head inside
    // it and the head would run off the ring: the region is never shorter than this, nor the
    // ring shorter than the region and the slot after it.
    static constexpr double shortestRegion = 5.0;
    static constexpr int shortestRing = 6;

    void prepare (double newSampleRate);
    // Mode 0, the ring, the filter and the echoes cleared. The wobble's and the ring
    // modulator's phases run on, as across a prepare.
    void reset() noexcept;
    void setMode (int index) noexcept;
    void process (double input, double& left, double& right) noexcept;
    // Up to maxPass samples at once, each as the one above would give it.
    void process (const double* input, double* left, double* right, int n) noexcept;

    int getMode() const noexcept { return mode; }
    double playHead() const noexcept { return readPos; }          // in the region, in samples
    double regionLength() const noexcept { return grainLength; }  // samples
    double toneHz() const noexcept { return tone.frequency; }
    const LinearRamp<double>& leftTapSamples() const noexcept { return leftDelay; }
    const LinearRamp<double>& rightTapSamples() const noexcept { return rightDelay; }

private:
    // The pass on one instruction-set path (On gives its register width).
    template <typename On> void passOn (On, const double* input, double* left, double* right, int n) noexcept;

    double sampleRate = 44100.0;
    int mode = 0;
    int sourceLength = 0;      // the ring, 0.6 s
    int writePos = 0;
    double readPos = 0.0;      // normally in [0, grainLength)
    double grainLength = 0.0;  // the replayed region, from slot 0

    double region (double samples) const noexcept;   // held between shortestRegion and the ring
    std::vector<double> source;
    ResonantLowpass tone;
    DelayLine echo;
    LinearRamp<double> leftDelay, rightDelay;   // samples
    SineOscillator wobble, ring;
};
