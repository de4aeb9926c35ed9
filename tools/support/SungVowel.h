#pragma once

#include "dsp/Units.h"

#include <cmath>
#include <utility>
#include <vector>

// A sung "ah" whose notes are known: a sawtooth glottal train with a 5.5 Hz vibrato through
// three formant band-passes (730, 1090 and 2440 Hz) plus a little of its low end. The one
// voice-like signal of the tests, the benchmarks and the host battery.
class SungVowel
{
public:
    // notes: (MIDI note, seconds), sung one after the other; the last is held, or with `repeat`
    // the score starts again.
    SungVowel (double sampleRate, std::vector<std::pair<double, double>> notes, double vibratoSemitones = 0.1,
               bool repeat = false)
        : rate (sampleRate), score (std::move (notes)), vibrato (vibratoSemitones), repeats (repeat)
    {
        const double formants[3][2] = { { 730, 8 }, { 1090, 10 }, { 2440, 14 } };
        for (int i = 0; i < 3; ++i)
            bands[i].setBandPass (formants[i][0], formants[i][1], rate);
    }

    // A phrase of four notes around A3, half a second each, sung over and over.
    static SungVowel phrase (double sampleRate)
    {
        return SungVowel (sampleRate, { { 57, 0.5 }, { 60, 0.5 }, { 64, 0.5 }, { 62, 0.5 } }, 0.1, true);
    }

    long length() const
    {
        double seconds = 0;
        for (const auto& note : score)
            seconds += note.second;
        return (long) (seconds * rate);
    }

    double next()
    {
        double t = (double) n++ / rate;
        if (repeats)
            t = std::fmod (t, (double) length() / rate);
        double start = 0, note = score.back().first;
        for (const auto& s : score)
        {
            if (t < start + s.second)
            {
                note = s.first;
                break;
            }
            start += s.second;
        }

        const double f0 = noteToHz (note + vibrato * std::sin (2 * M_PI * 5.5 * t));
        phase += f0 / rate;
        phase -= std::floor (phase);
        const double saw = 2.0 * phase - 1.0;

        low += 0.05 * (saw - low);
        return 0.25 * (bands[0].process (saw) + 0.5 * bands[1].process (saw) + 0.25 * bands[2].process (saw)) + 0.5 * low;
    }

private:
    struct BandPass
    {
        double b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        void setBandPass (double f, double q, double sampleRate)
        {
            const double w = 2 * M_PI * f / sampleRate, alpha = std::sin (w) / (2 * q), a0 = 1 + alpha;
            b0 = alpha / a0;
            b2 = -alpha / a0;
            a1 = -2 * std::cos (w) / a0;
            a2 = (1 - alpha) / a0;
        }

        double process (double x)
        {
            const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            return y;
        }
    };

    double rate;
    std::vector<std::pair<double, double>> score;
    double vibrato;
    bool repeats;
    BandPass bands[3];
    double phase = 0, low = 0;
    long n = 0;
};
