#pragma once

#include "PitchShifterPV.h"
#include "dsp/DelayLine.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/LinearRamp.h"
#include "dsp/ResonantLowpass.h"

#include <array>

// A dark shadow of the voice an octave down: low-passed, shifted by the phase vocoder, stored in
// an 8-second line and read back at three delays; the taps are low-passed again and saturated
// with a drive that follows the voice's loudness. Mono out, no feedback.
class GhostEngine
{
public:
    // One row per "Ghost Mode" choice: the three tap delays in ms. The gains stay with the
    // columns (tapGains), whatever the order of the delays.
    static constexpr double tapsMs[6][3] = {
        { 1800, 3400, 5600 },   // Long Wash
        { 200, 450, 800 },      // Short Shimmer
        { 375, 750, 1500 },     // Rhythmic Pulse
        { 3000, 5000, 7200 },   // Deep Space
        { 15, 25, 40 },         // Chorus Thicken
        { 50, 120, 80 },        // Stutter Glitch
    };
    static constexpr double tapGains[3] = { 0.3, 0.2, 0.12 };

    void prepare (double newSampleRate);
    void setMode (int index) noexcept;
    void setLoudness (double loudness) noexcept;
    double process (double voice) noexcept;

    // Fields in the order of their design; public for inspection.
    double sampleRate = 44100.0;
    int mode = 0;
    double feedTarget = 0.1;   // the drive's target, 0.2..0.7 once the voice is followed
    ResonantLowpass inputTone, outputTone;
    DelayLine tail;
    std::array<LinearRamp, 3> tapDelay;   // samples
    EnvelopeFollower drive { 5.0, 2000.0, 0.1 };
    PitchShifterPV octaveShifter;
};
