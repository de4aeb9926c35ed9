#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/ResonantLowpass.h"
#include "dsp/SineOscillator.h"

#include <array>

// A six-voice chord on the last sung note: sines with their own slow vibrato, each through a
// low-pass that opens with the voice's brightness, panned by fixed gains; two modes add a
// band-limited sawtooth layer on the same frequencies. The chord swells with loudness but never
// drops below a floor, so it keeps sounding through pauses.
class DroneEngine
{
public:
    static constexpr int numVoices = 6;

    // One row per "Drone Mode" choice. Columns: the semitones voice 1 sits BELOW the base note,
    // the semitones voices 2 to 5 sit ABOVE it (voice 0 is the base note), the filter cutoff at
    // full brightness (Hz), the sawtooth level, the glide time to a new note (ms).
    static constexpr double modes[5][8] = {
        { 12, 7, 19, 24, 31, 3200, 0.0, 5000 },    // Open Fifth
        { 1, 2, 4, 11, 14, 700, 0.0, 300 },        // Cluster
        { -12, 19, 24, 28, 31, 9000, 0.03, 7000 }, // Overtones
        { 0, 7, 12, 19, 24, 1800, 0.18, 1200 },    // Razor
        { 0, 0, 0, 0, 24, 500, 0.0, 12000 },       // Minimal
    };
    enum Column { below1 = 0, above2 = 1, fullCutoff = 5, saw = 6, glideMs = 7 };

    void prepare (double newSampleRate);
    void setMode (int index) noexcept;
    void setNote (double note) noexcept;
    void setDynamics (double loudness, double brightness) noexcept;
    void process (double& left, double& right) noexcept;

    // Fields in the order of their design; public for inspection.
    double sampleRate = 44100.0;
    int mode = 0;
    double sawAmount = 0.0;
    double cutoff = 800.0;
    std::array<LinearRamp, numVoices> voiceFreq;   // Hz
    LinearRamp amplitude;                          // the common sine level
    std::array<SineOscillator, numVoices> oscillator;
    std::array<SineOscillator, numVoices> vibrato;
    std::array<double, numVoices> sawPhase {};
    std::array<ResonantLowpass, numVoices> filter;
};
