#pragma once

#include <cmath>
#include <vector>

// Measures a signal the way a listener would: how strong it is at a given frequency.
namespace measure
{
    // Magnitude of a Hann-windowed DFT of x[start, start + length) at frequency f (Hz),
    // normalised so a sine of amplitude A reads about A.
    inline double magnitudeAt (const std::vector<double>& x, size_t start, size_t length, double f, double rate)
    {
        double re = 0.0, im = 0.0, windowSum = 0.0;
        const double w = 2.0 * M_PI * f / rate;
        for (size_t n = 0; n < length; ++n)
        {
            const double hann = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) n / (double) length);
            const double v = x[start + n] * hann;
            re += v * std::cos (w * (double) n);
            im -= v * std::sin (w * (double) n);
            windowSum += hann;
        }
        return 2.0 * std::sqrt (re * re + im * im) / windowSum;
    }

    // The largest magnitude within +-tolerance Hz of f, probed every quarter Hz.
    inline double peakNear (const std::vector<double>& x, size_t start, size_t length, double f, double tolerance, double rate)
    {
        double best = 0.0;
        for (double g = f - tolerance; g <= f + tolerance; g += 0.25)
            best = std::max (best, magnitudeAt (x, start, length, g, rate));
        return best;
    }

    inline double semitones (double f, double s) { return f * std::pow (2.0, s / 12.0); }

    inline double rms (const std::vector<double>& x, size_t start, size_t length)
    {
        double sum = 0.0;
        for (size_t n = start; n < start + length; ++n)
            sum += x[n] * x[n];
        return std::sqrt (sum / (double) length);
    }
}
