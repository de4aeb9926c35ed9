#pragma once

#include <cmath>

// Phase in [0, 1); serves as a low-frequency modulator and as an audio-rate sine.
struct SineOscillator
{
    double phase = 0.0;

    // Returns the sine of the phase before the advance, then wraps once.
    double next (double frequency, double sampleRate) noexcept
    {
        const double out = std::sin (2.0 * M_PI * phase);
        advance (frequency, sampleRate);
        return out;
    }

    // The advance alone: for a caller that computes the sine of `phase` itself (several
    // oscillators at once), or that does not need it this sample.
    void advance (double frequency, double sampleRate) noexcept
    {
        advanceBy (frequency / sampleRate);
    }

    // The same with the step (frequency / sample rate) already known.
    void advanceBy (double step) noexcept { phase = advanced (phase, step); }

    // A phase advanced by one step and wrapped once (for phases kept side by side elsewhere).
    static double advanced (double phase, double step) noexcept
    {
        const double p = phase + step;
        return p >= 1.0 ? p - 1.0 : (p < 0.0 ? p + 1.0 : p);
    }
};
