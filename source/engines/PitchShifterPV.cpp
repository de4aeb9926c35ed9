#include "PitchShifterPV.h"

#include "dsp/VectorMath.h"

#include <algorithm>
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

    // The bins go in chunks: the arc tangents (and below, the sines and cosines) of a chunk are
    // taken at once, the rest bin by bin in order.
    constexpr int chunk = 16;
    float re[chunk], im[chunk], phase[chunk];

    for (int first = 0; first < numBins; first += chunk)
    {
        const int count = std::min (chunk, numBins - first);
        for (int i = 0; i < count; ++i)
        {
            re[i] = S[2 * (first + i)];
            im[i] = S[2 * (first + i) + 1];
        }
        vectormath::atan2 (im, re, phase, count);

        for (int i = 0; i < count; ++i)
        {
            const int k = first + i;
            float delta = phase[i] - lastPhase[(size_t) k];
            lastPhase[(size_t) k] = phase[i];

            delta -= (float) k * binAdvance;                     // a bin-centred sinusoid's advance over one hop
            delta -= twoPi * std::round (delta / twoPi);         // into [-pi, pi], halves away from zero

            const long t = std::lround ((double) k * ratio);
            if (t < 0 || t > numBins - 1)
                continue;

            const float mag = std::sqrt (re[i] * re[i] + im[i] * im[i]);
            if (mag > peak[(size_t) t])   // strictly: on a tie the lower analysis bin keeps it
            {
                peak[(size_t) t] = mag;
                binFreq[(size_t) t] = (delta / binAdvance + (float) k) * (float) ratio;
            }
            power[(size_t) t] += mag * mag;
        }
    }

    float sines[chunk], cosines[chunk];
    for (int first = 0; first < numBins; first += chunk)
    {
        const int count = std::min (chunk, numBins - first);
        for (int i = 0; i < count; ++i)
        {
            const auto k = (size_t) (first + i);
            // Kept within one period: a float phase growing without bound would lose the
            // resolution of its step within minutes, and the octave-down voice would turn rough.
            sumPhase[k] = std::remainder (sumPhase[k] + binFreq[k] * binAdvance, twoPi);
            peak[k] = 0.0f;
        }
        vectormath::sinCos (sumPhase.data() + first, sines, cosines, count);

        for (int i = 0; i < count; ++i)
        {
            const auto k = (size_t) (first + i);
            const float m = std::sqrt (power[k]);
            S[2 * k] = cosines[i] * m;
            S[2 * k + 1] = sines[i] * m;
        }
    }
}
