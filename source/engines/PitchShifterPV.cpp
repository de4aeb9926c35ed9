#include "PitchShifterPV.h"

#include "dsp/Isa.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
    constexpr float twoPi = PitchShifterPV::twoPi;

    // Each bin's deviation from its centre frequency over the last hop, wrapped into [-pi, pi]
    // (halves away from zero, as std::round), and the frequency (in bins) it has once moved by
    // the ratio, for `count` bins from `first`, in vectors of the path's width (the last one
    // padded with zeros; `frequency` has room for it). `deviation` holds each bin's phase
    // minus its last one.
    // Written with vectors because the compiler keeps the scalar loop's choices as branches
    // (a float operation may trap, so it is not run where the source does not run it).
    template <int Bytes>
    HALVORINE_PASS inline void measureFrequencies (float* deviation, int first, int count, float ratio, float* frequency) noexcept
    {
        using Lanes = isa::Vector<float, Bytes>;
        using Floats = typename Lanes::Type;
        using Bits = typename isa::Vector<std::int32_t, Bytes>::Type;   // the same lanes' bits
        constexpr int lanes = Lanes::width;
        const int padded = (count + lanes - 1) / lanes * lanes;
        std::fill (deviation + count, deviation + padded, 0.0f);

        const Floats zero {}, one = zero + 1.0f, half = zero + 0.5f, whole23 = zero + 8388608.0f;
        const Bits magnitudeBits = (Bits) {} + 0x7fffffff, signBit = ~magnitudeBits;
        for (int i = 0; i < padded; i += lanes)
        {
            Floats d, bin;
            Lanes::load (d, deviation + i);
            for (int l = 0; l < lanes; ++l)
                bin[l] = (float) (first + i + l);

            d -= bin * PitchShifterPV::binAdvance;   // a bin-centred sinusoid's advance over one hop
            const Floats turns = d / twoPi;

            // The whole number of turns, halves away from zero: below 2^23, adding and taking
            // away 2^23 rounds |turns| to a whole number (the nearest; one less if that is
            // above), and a remainder of a half or more rounds up; from 2^23 on (and for NaN)
            // every float is whole already.
            const Floats size = (Floats) ((Bits) turns & magnitudeBits);
            const Floats nearest = (size + whole23) - whole23;
            const Floats whole = nearest - (nearest > size ? one : zero);
            const Floats rounded = whole + (size - whole >= half ? one : zero);   // exact: size - whole has no rounding
            const Floats periods = size < whole23 ? (Floats) ((Bits) rounded | ((Bits) turns & signBit)) : turns;

            const Floats delta = d - twoPi * periods;
            const Floats f = (delta / PitchShifterPV::binAdvance + bin) * ratio;
            Lanes::store (frequency + i, f);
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
        array->resize ((size_t) numBins);

    // Where each analysis bin moves: k x ratio, halves away from zero; -1 past the last bin.
    target.resize ((size_t) numBins);
    for (int k = 0; k < numBins; ++k)
    {
        const long t = std::lround ((double) k * ratio);
        target[(size_t) k] = t < 0 || t > numBins - 1 ? -1 : (int) t;
    }
    stft.prepare ([this] (float* spectrum, int) { frame (spectrum); }, Stft::Transforms::apart);
    reset();
}

void PitchShifterPV::reset() noexcept
{
    for (auto* array : { &lastPhase, &sumPhase, &power, &binFreq, &peak })
        std::fill (array->begin(), array->end(), 0.0f);
    stft.reset();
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
    // A chunk is a whole number of vectors on every path.
    constexpr int chunk = 64;
    static_assert (chunk % (On::vectorBytes / 4) == 0);
    float re[chunk], im[chunk], phase[chunk], deviation[chunk], frequency[chunk], magnitude[chunk], energy[chunk];

    for (int first = 0; first < numBins; first += chunk)
    {
        const int count = std::min (chunk, numBins - first);
        for (int i = 0; i < count; ++i)
        {
            re[i] = S[2 * (first + i)];
            im[i] = S[2 * (first + i) + 1];
        }
        vectormath::atan2 (im, re, phase, count);
        float* const last = lastPhase.data() + first;
        for (int i = 0; i < count; ++i)
        {
            deviation[i] = phase[i] - last[i];
            last[i] = phase[i];   // the next frame's last phase
            magnitude[i] = std::sqrt (re[i] * re[i] + im[i] * im[i]);
            energy[i] = magnitude[i] * magnitude[i];
        }
        measureFrequencies<On::vectorBytes> (deviation, first, count, (float) ratio, frequency);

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
