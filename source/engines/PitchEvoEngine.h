#pragma once

#include "Pass.h"
#include "PitchWalker.h"
#include "dsp/DelayLine.h"
#include "dsp/LinearRamp.h"
#include "dsp/ResonantLowpass.h"
#include "dsp/SineOscillator.h"

#include <array>
#include <cstdint>

// A slowly evolving three-voice chord heard only through long echoes. The walker picks the notes
// from what was sung; the louder the voice, the sooner the next chord (8 s in silence, 4 s at
// full loudness). Each voice feeds its own feedback delay with a low-pass in the loop.
class PitchEvoEngine
{
public:
    // One row per "Pitch Evo Mode" choice: how much of the octave partial each voice adds, and
    // the glide time to each new chord.
    struct Mode { double octaveMix, glideMs; };
    static constexpr Mode modes[] = {
        { 0.0, 1200 },   // Pure Sine
        { 0.3, 1400 },   // Warm
        { 0.7, 1000 },   // Hollow
        { 0.2, 400 },    // Quick
        { 0.5, 3000 },   // Slow Drift
    };

    static constexpr double kLevel[3] = { 0.12, 0.1, 0.1 };   // level into each echo loop
    static constexpr double kFb[3] = { 0.45, 0.42, 0.4 };     // feedback gain of each loop

    void prepare (double newSampleRate);
    // The start chord and its timing, the walker's notes, phases, echoes and filters cleared;
    // the pattern and the random sequence run on, as across a prepare.
    void reset() noexcept;
    void setMode (int index) noexcept;
    void setPattern (int index) noexcept;
    void setLoudness (double loudness) noexcept;
    void hearNote (int note) noexcept { noteWalker.pushNote (note); }   // a note the voice sang
    void seed (int64_t newSeed) noexcept { noteWalker.seed (newSeed); }
    void process (double& left, double& right) noexcept;
    // Up to maxPass samples at once, each as the one above would give it.
    void process (double* left, double* right, int n) noexcept;

    int getMode() const noexcept { return mode; }
    int getPattern() const noexcept { return noteWalker.getPattern(); }
    double octavePartial() const noexcept { return octaveMix; }
    const LinearRamp<double>& voiceGlide (int voice) const noexcept { return glide[(size_t) voice]; }   // Hz

private:
    // The pass on one instruction-set path (On gives its register width).
    template <typename On> void passOn (On, double* left, double* right, int n) noexcept;

    void retune() noexcept;

    double sampleRate = 44100.0;
    int mode = 0;
    double octaveMix = 0.0;
    double intervalMs = 6000.0;
    std::int64_t periodCount = 0, sinceStart = 0;
    std::int64_t firstAt = 0, secondAt = 0, thirdAt = 0;
    PitchWalker noteWalker;
    std::array<LinearRamp<double>, 3> glide;   // Hz
    std::array<SineOscillator, 3> fundamental, octave;
    std::array<DelayLine, 3> echo;
    std::array<double, 3> echoTime {};   // samples
    std::array<ResonantLowpass, 3> loopTone;
    // kFb, unless a low rate (below about 3 kHz) puts a loop's low-pass so near Nyquist that
    // its resonance times kFb reaches unity and the echoes would grow without bound: there it
    // is scaled down by the resonance, so the loop's gain is kFb again.
    std::array<double, 3> feedback {};
    ResonantLowpass outLeft, outRight;
};
