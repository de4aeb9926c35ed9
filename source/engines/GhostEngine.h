#pragma once

#include "Pass.h"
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
    static constexpr std::array<double, 3> tapsMs[] = {
        { 1800, 3400, 5600 },   // Long Wash
        { 200, 450, 800 },      // Short Shimmer
        { 375, 750, 1500 },     // Rhythmic Pulse
        { 3000, 5000, 7200 },   // Deep Space
        { 15, 25, 40 },         // Chorus Thicken
        { 50, 120, 80 },        // Stutter Glitch
    };
    static constexpr double tapGains[3] = { 0.3, 0.2, 0.12 };

    // Make-up for the level the octave shift loses (two analysis bins merge into each output
    // bin by power, not by amplitude); a float, applied in single precision to the shifter's output.
    static constexpr float octaveMakeUp = 1.48f;

    // The drive follows the voice's loudness between a quiet and a loud level, rising within
    // dozens of samples and falling over two thousand; before the first control tick it rests
    // at 0.1. The taps go through tanh at ten times the drive, so a loud voice saturates them,
    // and the result is scaled to at most 0.7.
    static constexpr double quietDrive = 0.2, loudDrive = 0.7;
    static constexpr EnvelopeFollower restingDrive { 5.0, 2000.0, 0.1 };
    static constexpr double driveGain = 10.0;
    static constexpr double outputCeiling = 0.7;

    void prepare (double newSampleRate);
    void reset() noexcept;   // mode 0, the resting drive, filters, shifter and line cleared
    void setMode (int index) noexcept;
    void setLoudness (double loudness) noexcept;
    double process (double voice) noexcept;
    // The same before the output's tanh and ceiling (outputCeiling x tanh of this), which
    // nothing inside feeds back from: a caller can saturate many samples at once.
    double processUnsaturated (double voice) noexcept;
    // Up to maxPass samples at once, each as the one above would give it.
    void processUnsaturated (const double* voice, double* out, int n) noexcept;

    int getMode() const noexcept { return mode; }
    const LinearRamp<double>& tapDelaySamples (int tap) const noexcept { return tapDelay[(size_t) tap]; }
    double driveLevel() const noexcept { return drive.value; }

private:
    // The pass on one instruction-set path (On gives its register width).
    template <typename On> void passOn (On, const double* voice, double* out, int n) noexcept;

    double sampleRate = 44100.0;
    int mode = 0;
    double feedTarget = 0.1;   // the drive's target, 0.2..0.7 once the voice is followed
    ResonantLowpass inputTone, outputTone;
    DelayLine tail;
    std::array<LinearRamp<double>, 3> tapDelay;   // samples
    EnvelopeFollower drive = restingDrive;
    PitchShifterPV octaveShifter;
};
