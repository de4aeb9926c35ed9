#pragma once

#include "dsp/EnvelopeFollower.h"

#include <vector>

// What the analysis has for the engines on one sample: a newly accepted pitch, a control tick,
// or both, with the values published then.
struct AnalysisEvent
{
    int at;   // the sample, counted from the start of the caller's pass
    bool pitch, control;
    double note, loudness, brightness;
};

// Follows the voice: its loudness and brightness on a 20 ms control tick, and the note it
// sings, detected every 512 samples by a difference-function pitch detector (no FFT).
// The caller reads the outputs (note, loudness, brightness and the two flags) after each
// process().
//
// The detector's difference sums are accumulated as the samples arrive instead of all on the
// detection's sample: a term (x(k) - x(k + lag))^2 needs only its later sample, so each sample
// adds its term to every lag's sum, in the order of k, and the detection finds its sums complete.
// Every sample thus costs the same, and no block carries a whole detection.
struct InputAnalysis
{
    static constexpr int ringSize = 1024;
    static constexpr int window   = 512;   // terms of each difference sum
    static constexpr int minLag   = 40;    // shortest period a candidate may have
    static constexpr int maxLag   = 512;
    static constexpr int hop      = 512;   // samples between detections

    double sampleRate = 44100.0;
    EnvelopeFollower levelEnv { 10.0, 300.0, 0.0 };   // follows |v|
    EnvelopeFollower highEnv  { 5.0, 500.0, 0.0 };    // follows |high band|
    EnvelopeFollower noteEnv  { 8.0, 8.0, 0.0 };      // smooths accepted pitches

    // State-variable high-pass splitting off the band above about 3 kHz.
    double low = 0.0, band = 0.0, g = 0.0, damping = 1.0;

    int tickPeriod = 882;   // samples per control tick
    int tickCounter = 0;

    std::vector<double> pitchRing = std::vector<double> (ringSize, 0.0);   // circular history of v
    std::vector<double> cmndf = std::vector<double> (1001, 0.0);           // by lag; 0..512 used
    int writeIndex = 0;   // next slot of pitchRing
    int hopCounter = 0;   // samples since the last detection

    // The difference sums d(lag), lag 1..512, as far as the samples so far go: those of the
    // coming detection (complete on its sample) and those of the one after it (whose first
    // terms arrive during this hop). Samples join them eight at a time.
    static constexpr int group = 8;
    std::vector<double> sums = std::vector<double> (maxLag + 1, 0.0);
    std::vector<double> nextSums = std::vector<double> (maxLag + 1, 0.0);
    // The same history as pitchRing, newest first and twice over, so that the samples 0..1023
    // before the newest lie in order from `newest` on.
    std::vector<double> recent = std::vector<double> (2 * ringSize, 0.0);
    int newest = 0;
    int waiting = 0;   // samples not yet in the sums

    double note = 36.0;        // published note, C2 until the first detection
    double loudness = 0.0;     // 0..1, refreshed on each tick
    double brightness = 0.0;   // 0..1, refreshed on each tick
    bool controlTick = false;  // true on the sample of a tick
    bool pitchUpdated = false; // true on the sample a pitch was accepted
    bool hasPitch = false;     // a pitch was accepted since prepare

    void prepare (double newSampleRate);
    // Everything prepare clears (followers, history, sums, published values), allocation-free.
    void reset() noexcept;
    void process (double v) noexcept;

    // Whether the last process() has news for the engines, and the news itself, at sample `at`.
    bool hasNews() const noexcept { return pitchUpdated || controlTick; }
    AnalysisEvent news (int at) const noexcept { return { at, pitchUpdated, controlTick, note, loudness, brightness }; }

    // One detection on the present history, its sums taken at once (process runs the same
    // detection every 512 samples on the sums it accumulated).
    void detectPitch() noexcept;

private:
    void accumulate() noexcept;
    void detect (const double* d) noexcept;   // d[lag], lag 1..512
};
