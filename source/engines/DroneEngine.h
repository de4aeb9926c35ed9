#pragma once

#include "Pass.h"
#include "dsp/LinearRamp.h"
#include "dsp/ResonantLowpass.h"

#include <array>

// A six-voice chord on the last sung note: sines with their own slow vibrato, each through a
// low-pass that opens with the voice's brightness, panned by fixed gains; two modes add a
// band-limited sawtooth layer on the same frequencies. The chord swells with loudness but never
// drops below a floor, so it keeps sounding through pauses.
class DroneEngine
{
public:
    static constexpr int numVoices = 6;
    static constexpr int lanes = 8;   // the voices side by side: two idle lanes make a whole vector

    // One row per "Drone Mode" choice: the semitones voice 1 sits below the base note, the
    // semitones voices 2 to 5 sit above it (voice 0 is the base note), the filter cutoff at full
    // brightness, the sawtooth level, and the glide time to a new note.
    struct Mode { double belowSemis; std::array<double, 4> aboveSemis; double fullCutoffHz, sawLevel, glideMs; };
    static constexpr Mode modes[] = {
        { 12, { 7, 19, 24, 31 }, 3200, 0.0, 5000 },    // Open Fifth
        { 1, { 2, 4, 11, 14 }, 700, 0.0, 300 },        // Cluster
        { -12, { 19, 24, 28, 31 }, 9000, 0.03, 7000 }, // Overtones
        { 0, { 7, 12, 19, 24 }, 1800, 0.18, 1200 },    // Razor
        { 0, { 0, 0, 0, 24 }, 500, 0.0, 12000 },       // Minimal
    };

    void prepare (double newSampleRate);
    void reset() noexcept;   // the preset chord, mode 0, every voice's phases and filter cleared
    void setMode (int index) noexcept;
    void setNote (double note) noexcept;
    void setDynamics (double loudness, double brightness) noexcept;
    void process (double& left, double& right) noexcept;
    // Up to maxPass samples at once, each as the one above would give it.
    void process (double* left, double* right, int n) noexcept;

    int getMode() const noexcept { return mode; }
    const LinearRamp<double>& voiceGlide (int voice) const noexcept { return voiceFreq[(size_t) voice]; }   // Hz
    const LinearRamp<double>& level() const noexcept { return amplitude; }
    double cutoffHz() const noexcept { return cutoff; }
    double sawLevel() const noexcept { return sawAmount; }

private:
    // The pass on one instruction-set path (On gives its register width).
    template <typename On> void passOn (On, double* left, double* right, int n) noexcept;

    double sampleRate = 44100.0;
    int mode = 0;
    double sawAmount = 0.0;
    double cutoff = 800.0;
    std::array<LinearRamp<double>, numVoices> voiceFreq;   // Hz
    LinearRamp<double> amplitude;                          // the common sine level

    // The voices' own state, one lane per voice, computed side by side. Every voice's low-pass
    // has the same cutoff and resonance, so one set of coefficients serves them all.
    struct Voices
    {
        double oscillatorPhase[lanes] {};   // [0, 1)
        double vibratoPhase[lanes] {};      // [0, 1)
        double sawPhase[lanes] {};          // [0, 1)
        double y1[lanes] {}, y2[lanes] {};  // each low-pass's last two outputs

        // The vibratos' sines and cosines, turned by each step sample by sample from exact
        // values taken every vibratoAnchor samples since prepare (so a pass's length never
        // changes them), and the sine and cosine of the step they are turned by.
        double vibratoSine[lanes] {}, vibratoCosine[lanes] {};
        double turnSine[lanes] {}, turnCosine[lanes] {};
        int sinceAnchor = 0;
    } voices;
    static constexpr int vibratoAnchor = 64;
    ResonantLowpass filterShape;            // the coefficients; its own state is unused
};
