#pragma once

#include <cmath>

// A voice-like test signal: a sawtooth-ish glottal train on 220 Hz with a 5 Hz vibrato,
// through a crude formant tilt, with a syllable envelope of 3 Hz.
struct VoiceSignal
{
    double rate;
    double phase = 0.0, time = 0.0, low = 0.0;

    explicit VoiceSignal (double sampleRate) : rate (sampleRate) {}

    float next() noexcept
    {
        const double f = 220.0 * std::pow (2.0, 0.3 / 12.0 * std::sin (2 * M_PI * 5.0 * time));
        phase += f / rate;
        phase -= std::floor (phase);
        low += 0.2 * ((2.0 * phase - 1.0) - low);
        const double envelope = 0.55 + 0.45 * std::sin (2 * M_PI * 3.0 * time);
        time += 1.0 / rate;
        return (float) (0.5 * envelope * low);
    }
};
