#pragma once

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
    // One row per "Glitch Mode" choice. Columns: play-head advance per sample, wobble depth
    // (samples per sample, at 0.3 Hz), tone Hz, left and right tap ms, replayed region ms,
    // 80 Hz ring-modulation depth.
    static constexpr double modes[5][7] = {
        { 1.5, 0.12, 2500, 120, 280, 150, 0.0 },   // Granular
        { 1.0, 0.0, 5000, 5, 11, 150, 0.9 },       // Robotic
        { 1.78, 0.6, 700, 35, 880, 80, 0.3 },      // Bug
        { 0.5, 0.05, 2000, 400, 650, 560, 0.0 },   // Frozen
        { 4.0, 0.9, 7000, 3, 6, 30, 0.0 },         // Static
    };
    enum Column { speed, wobbleDepth, toneHz, leftMs, rightMs, grainMs, ringDepth };

    void prepare (double newSampleRate);
    void setMode (int index) noexcept;
    void process (double input, double& left, double& right) noexcept;

    // Fields in the order of their design; public for inspection.
    double sampleRate = 44100.0;
    int mode = 0;
    int sourceLength = 0;      // the ring, 0.6 s
    int writePos = 0;
    double readPos = 0.0;      // normally in [0, grainLength)
    double grainLength = 0.0;  // the replayed region, from slot 0
    std::vector<double> source;
    ResonantLowpass tone;
    DelayLine echo;
    LinearRamp leftDelay, rightDelay;   // samples
    SineOscillator wobble, ring;
};
