#pragma once

#include "FlushToZero.h"

// Two-pole all-pole low-pass with unity gain at 0 Hz. The frequency sets the pole angle
// and the resonance its radius (0.5 to 0.9999), so the filter is always stable.
struct ResonantLowpass
{
    double y1 = 0.0, y2 = 0.0;       // the last two outputs
    double sampleRate = 44100.0;
    double gain = 1.0;               // always 1 + a1 + a2: a constant passes unchanged
    double a1 = 0.0, a2 = 0.0;
    double frequency = -1.0;         // arguments of the last coefficient update (a cache)
    double resonance = -1.0;

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        reset();
    }

    // Clears the history; the coefficients stay, but the next setParams always recomputes them.
    void reset() noexcept
    {
        y1 = y2 = 0.0;
        frequency = -1.0;
    }

    // Compares before it computes: callers may call this every sample.
    void setParams (double newFrequency, double newResonance) noexcept
    {
        if (newFrequency == frequency && newResonance == resonance)
            return;

        frequency = newFrequency;
        resonance = newResonance;
        updateCoefficients();
    }

    // The same for a caller that moves the frequency every sample and takes the cosines of
    // many at once: cosine is cos (angle (newFrequency)).
    void setParams (double newFrequency, double newResonance, double cosine) noexcept
    {
        frequency = newFrequency;
        resonance = newResonance;
        setCoefficients (cosine);
    }

    // The pole angle of a frequency, in radians per sample (the frequency held between 10 Hz
    // and 0.45 times the rate).
    double angle (double newFrequency) const noexcept;

    // The largest gain at any frequency: exactly 1 (at 0 Hz) unless the poles lie so far round
    // (a frequency near Nyquist, at a low rate) that the resonance rises above it.
    double peakGain() const noexcept;

    double process (double x) noexcept
    {
        const double y = flushedByHand (gain * x - a1 * y1 - a2 * y2);
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    void updateCoefficients() noexcept;
    void setCoefficients (double cosine) noexcept;
};
