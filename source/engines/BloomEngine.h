#pragma once

#include "MagnitudeSmear.h"
#include "dsp/DelayLine.h"
#include "dsp/LinearRamp.h"
#include "dsp/ResonantLowpass.h"
#include "dsp/SineOscillator.h"

#include <array>

// The voice blooms into a slow stereo wash: an input filter, six early reflections, a spectral
// smear feeding a 10-second feedback line with taps at 1.2, 2.4 and 4.2 s, a comb colour, and a
// texture path that adds the filtered, modulated voice. Everything ends in tanh.
class BloomEngine
{
public:
    // One row per "Bloom Mode" choice. Columns: input filter Hz, feedback gain, feedback filter
    // Hz, voice level (of the texture path), comb Hz, comb gain.
    static constexpr double modes[5][6] = {
        { 400, 0.62, 60, 0.0, 110, 0.62 },       // Dark Cave
        { 9000, 0.2, 3500, 0.2, 880, 0.22 },     // Daylight
        { 5000, 0.4, 2000, 0.0, 1319, 0.55 },    // Bell
        { 300, 0.68, 40, 0.0, 52, 0.68 },        // Organ
        { 7000, 0.28, 1800, 0.1, 3520, 0.26 },   // Glass
    };
    enum ModeColumn { inputHz, feedbackGain, feedbackHz, voiceLevelColumn, combHz, combGainColumn };

    // One row per "Voice Texture" choice. Columns: filter Hz, LFO rate Hz, LFO depth Hz, ring Hz,
    // ring mix, filter resonance.
    static constexpr double textures[5][6] = {
        { 7000, 0.01, 0, 0.01, 0.0, 0.05 },      // Off
        { 80, 0.06, 55, 0.01, 0.0, 0.85 },       // Bass Warp
        { 5000, 0.01, 0, 880, 0.88, 0.04 },      // Ring Smash
        { 3000, 16, 2600, 330, 0.3, 0.06 },      // Tremolo Wild
        { 600, 8, 480, 523, 0.85, 0.8 },         // Chaos
    };
    enum TextureColumn { filterHz, lfoRate, lfoDepth, ringHz, ringMix, resonance };

    static constexpr double earlySeconds[6] = { 0.023, 0.047, 0.089, 0.137, 0.211, 0.313 };
    static constexpr double earlyGains[6] = { 0.5, 0.4, 0.35, 0.3, 0.25, 0.22 };
    static constexpr double bloomSeconds[3] = { 1.2, 2.4, 4.2 };

    void prepare (double newSampleRate);
    void setMode (int index) noexcept;
    void setTexture (int index) noexcept;
    void process (double x, double& left, double& right) noexcept;

    // Fields in the order of their design; public for inspection.
    double sampleRate = 44100.0;
    int mode = 0;
    int texture = 0;
    std::array<double, 6> earlyDelays {};   // samples
    std::array<double, 3> bloomDelays {};   // samples
    ResonantLowpass inputFilter, feedbackFilter, textureFilter;
    DelayLine earlyLine, bloomLine, combLine;
    LinearRamp voiceLevel, combDelay, combGain;   // combDelay in samples
    SineOscillator textureLfo, ring;
    SpectralAverager smear;

private:
    double combDelayFor (double hz) const noexcept;
};
