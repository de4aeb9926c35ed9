#include "PitchShifterPV.h"

#include "dsp/Isa.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float twoPi = PitchShifterPV::twoPi;

    // Each bin's deviation from its centre frequency over the last hop, wrapped into [-pi, pi]
    // (halves away from zero, as std::round), the frequency (in bins) it has once moved by the
    // ratio, and its magnitude and energy, for count bins from `first`; the phases become the
    // next frame's last ones.
    // The arrays do not overlap (so each path vectorises the loop without checking).
    HALVORINE_PASS inline void measure (const float* __restrict re, const float* __restrict im, const float* __restrict phase,
                                       float* __restrict last, int first, int count, float ratio,
                                       float* __restrict frequency, float* __restrict magnitude, float* __restrict energy) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            float d = phase[i] - last[i];
            last[i] = phase[i];

            d -= (float) (first + i) * PitchShifterPV::binAdvance;   // a bin-centred sinusoid's advance over one hop
            const float turns = d / twoPi;
            // std::trunc, inline on SSE2 too: through an int below 2^23, where a float can have a
            // fraction; from there on (and for NaN) turns itself.
            const float truncated = std::abs (turns) < 8388608.0f ? (float) (int) turns : turns;
            const float away = std::abs (turns - truncated) >= 0.5f ? std::copysign (1.0f, turns) : 0.0f;   // exact: turns - truncated has no rounding
            const float delta = d - twoPi * (truncated + away);
            frequency[i] = (delta / PitchShifterPV::binAdvance + (float) (first + i)) * ratio;

            magnitude[i] = std::sqrt (re[i] * re[i] + im[i] * im[i]);
            energy[i] = magnitude[i] * magnitude[i];
        }
    }

    // Each output bin's phase, advanced by its frequency over one hop and kept within one period
    // (a float phase growing without bound would lose the resolution of its step within minutes,
    // and the octave-down voice would turn rough): std::remainder (phase, 2 pi), computed
    // exactly in double precision, where the quotient's rounding to the nearest (even) whole
    // number is decided right and each step is exact.
    HALVORINE_PASS inline void advance (float* __restrict phase, const float* __restrict frequency, float* __restrict peak, int count) noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            const float x = phase[k] + frequency[k] * PitchShifterPV::binAdvance;
            const double periods = vectormath::nearestWhole ((double) x / (double) twoPi);
            const auto r = (float) ((double) x - periods * (double) twoPi);
            phase[k] = r == 0.0f ? std::copysign (0.0f, x) : r;   // a zero keeps the sign of x
            peak[k] = 0.0f;
        }
    }
}

void PitchShifterPV::prepare (double newRatio)
{
    ratio = newRatio;
    for (auto* array : { &lastPhase, &sumPhase, &power, &binFreq, &peak })
        array->assign ((size_t) numBins, 0.0f);

    // Where each analysis bin moves: k x ratio, halves away from zero; -1 past the last bin.
    target.resize ((size_t) numBins);
    for (int k = 0; k < numBins; ++k)
    {
        const long t = std::lround ((double) k * ratio);
        target[(size_t) k] = t < 0 || t > numBins - 1 ? -1 : (int) t;
    }
    stft.prepare ([this] (float* spectrum, int) { frame (spectrum); }, Stft::Transforms::apart);
}

void PitchShifterPV::frame (float* S) noexcept
{
    // Compiled once per path: the deviations, magnitudes and phase advances are vectorised.
    isa::dispatch ([&] (auto on) HALVORINE_PASS { passOn (on, S); });
}

template <typename On>
HALVORINE_PASS inline void PitchShifterPV::passOn (On, float* S) noexcept
{
    std::fill (power.begin(), power.end(), 0.0f);

    // The bins go in chunks: the arc tangents, the deviations and the magnitudes (and below, the
    // phases, sines and cosines) of a chunk of 64 are taken at once, the moves bin by bin in order.
    constexpr int chunk = 64;
    float re[chunk], im[chunk], phase[chunk], frequency[chunk], magnitude[chunk], energy[chunk];

    for (int first = 0; first < numBins; first += chunk)
    {
        const int count = std::min (chunk, numBins - first);
        for (int i = 0; i < count; ++i)
        {
            re[i] = S[2 * (first + i)];
            im[i] = S[2 * (first + i) + 1];
        }
        vectormath::atan2 (im, re, phase, count);
        measure (re, im, phase, lastPhase.data() + first, first, count, (float) ratio, frequency, magnitude, energy);

        for (int i = 0; i < count; ++i)
        {
            const int k = first + i;
            const int t = target[(size_t) k];
            if (t < 0)
                continue;

            // Selects, not a branch the processor would guess wrong half the time.
            const float mag = magnitude[i];
            const bool louder = mag > peak[(size_t) t];   // strictly: on a tie the lower analysis bin keeps it
            peak[(size_t) t] = louder ? mag : peak[(size_t) t];
            binFreq[(size_t) t] = louder ? frequency[i] : binFreq[(size_t) t];
            power[(size_t) t] += energy[i];
        }
    }

    float sines[chunk], cosines[chunk];
    for (int first = 0; first < numBins; first += chunk)
    {
        const int count = std::min (chunk, numBins - first);
        advance (sumPhase.data() + first, binFreq.data() + first, peak.data() + first, count);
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
