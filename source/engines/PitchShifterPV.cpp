#include "PitchShifterPV.h"

#include <cmath>

void PitchShifterPV::prepare (double newRatio)
{
    ratio = newRatio;
    for (auto* array : { &lastPhase, &sumPhase, &power, &binFreq, &peak })
        array->assign ((size_t) numBins, 0.0f);
    stft.prepare ([this] (float* spectrum, int) { frame (spectrum); });
}

void PitchShifterPV::frame (float* S) noexcept
{
    std::fill (power.begin(), power.end(), 0.0f);

    for (int k = 0; k < numBins; ++k)
    {
        const float re = S[2 * k], im = S[2 * k + 1];
        const float phase = std::atan2 (im, re);
        float delta = phase - lastPhase[(size_t) k];
        lastPhase[(size_t) k] = phase;

        delta -= (float) k * binAdvance;                     // a bin-centred sinusoid's advance over one hop
        delta -= twoPi * std::round (delta / twoPi);         // into [-pi, pi], halves away from zero

        const long t = std::lround ((double) k * ratio);
        if (t < 0 || t > numBins - 1)
            continue;

        const float mag = std::sqrt (re * re + im * im);
        if (mag > peak[(size_t) t])   // strictly: on a tie the lower analysis bin keeps it
        {
            peak[(size_t) t] = mag;
            binFreq[(size_t) t] = (delta / binAdvance + (float) k) * (float) ratio;
        }
        power[(size_t) t] += mag * mag;
    }

    for (size_t k = 0; k < (size_t) numBins; ++k)
    {
        // Kept within one period: a float phase growing without bound would lose the resolution
        // of its step within minutes, and the octave-down voice would turn rough.
        sumPhase[k] = std::remainder (sumPhase[k] + binFreq[k] * binAdvance, twoPi);
        peak[k] = 0.0f;
        const float m = std::sqrt (power[k]);
        S[2 * k] = std::cos (sumPhase[k]) * m;
        S[2 * k + 1] = std::sin (sumPhase[k]) * m;
    }
}
