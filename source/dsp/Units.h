#pragma once

#include <cmath>

// The units the preset tables speak: times in milliseconds, notes as MIDI numbers (69 is A at
// 440 Hz, twelve to the octave).

inline double msToSamples (double ms, double sampleRate) noexcept
{
    return ms * 0.001 * sampleRate;
}

inline double noteToHz (double note) noexcept
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}
