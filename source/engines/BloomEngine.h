#pragma once

#include "Pass.h"
#include "SpectralAverager.h"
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
    // One row per "Bloom Mode" choice. voiceLevel is the level of the texture path.
    struct Mode { double inputHz, feedbackGain, feedbackHz, voiceLevel, combHz, combGain; };
    static constexpr Mode modes[] = {
        { 400, 0.62, 60, 0.0, 110, 0.62 },       // Dark Cave
        { 9000, 0.2, 3500, 0.2, 880, 0.22 },     // Daylight
        { 5000, 0.4, 2000, 0.0, 1319, 0.55 },    // Bell
        { 300, 0.68, 40, 0.0, 52, 0.68 },        // Organ
        { 7000, 0.28, 1800, 0.1, 3520, 0.26 },   // Glass
    };

    // One row per "Voice Texture" choice: the texture filter, its LFO, the ring modulator.
    struct Texture { double filterHz, lfoRateHz, lfoDepthHz, ringHz, ringMix, resonance; };
    static constexpr Texture textures[] = {
        { 7000, 0.01, 0, 0.01, 0.0, 0.05 },      // Off
        { 80, 0.06, 55, 0.01, 0.0, 0.85 },       // Bass Warp
        { 5000, 0.01, 0, 880, 0.88, 0.04 },      // Ring Smash
        { 3000, 16, 2600, 330, 0.3, 0.06 },      // Tremolo Wild
        { 600, 8, 480, 523, 0.85, 0.8 },         // Chaos
    };

    // Early reflections: prime-ish spacings so they never line up, each quieter than the last.
    static constexpr double earlySeconds[6] = { 0.023, 0.047, 0.089, 0.137, 0.211, 0.313 };
    static constexpr double earlyGains[6] = { 0.5, 0.4, 0.35, 0.3, 0.25, 0.22 };
    // The long line's taps: the first heard on the left, the last on the right, all three fed
    // back; their gains sum below 1 so the loop decays even before its filter.
    static constexpr double bloomSeconds[3] = { 1.2, 2.4, 4.2 };
    static constexpr double bloomGains[3] = { 0.4, 0.32, 0.22 };
    static constexpr double feedbackLimit = 0.85;   // the most the feedback may add to the line
    static constexpr double glideSeconds = 0.3;     // voice level and comb, on a mode change

    void prepare (double newSampleRate);
    // Mode 0 and texture Off without a glide, filters, lines and smear cleared. The texture
    // LFO's and the ring modulator's phases run on, as across a prepare.
    void reset() noexcept;
    void setMode (int index) noexcept;
    void setTexture (int index) noexcept;
    void process (double x, double& left, double& right) noexcept;

    // Up to maxPass samples at once, before the final tanh of each side, which nothing inside
    // feeds back from: the caller saturates many samples at once.
    void processUnsaturated (const double* x, double* left, double* right, int n) noexcept;

    int getMode() const noexcept { return mode; }
    int getTexture() const noexcept { return texture; }
    const LinearRamp<double>& combDelaySamples() const noexcept { return combDelay; }
    double inputFilterHz() const noexcept { return inputFilter.frequency; }
    double feedbackFilterHz() const noexcept { return feedbackFilter.frequency; }

private:
    // The pass on one instruction-set path (On gives its register width).
    template <typename On> void passOn (On, const double* x, double* left, double* right, int n) noexcept;

    double combDelayFor (double hz) const noexcept;

    double sampleRate = 44100.0;
    int mode = 0;
    int texture = 0;
    std::array<double, 6> earlyDelays {};   // samples
    std::array<double, 3> bloomDelays {};   // samples
    ResonantLowpass inputFilter, feedbackFilter, textureFilter;
    DelayLine earlyLine, bloomLine, combLine;
    LinearRamp<double> voiceLevel, combDelay, combGain;   // combDelay in samples
    SineOscillator textureLfo, ring;
    SpectralAverager smear;
};
