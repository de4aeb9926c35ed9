#include "SpectralAverager.h"

#include "dsp/FlushToZero.h"
#include "dsp/Isa.h"

#include <algorithm>
#include <cmath>

void SpectralAverager::prepare()
{
    average.resize ((size_t) numBins);
    stft.prepare ([this] (float* bins, int count) { frame (bins, count); });
    reset();
}

void SpectralAverager::reset() noexcept
{
    std::fill (average.begin(), average.end(), 0.0f);
    stft.reset();
}

void SpectralAverager::frame (float* bins, int count) noexcept
{
    isa::dispatch ([&] (auto on) HALVORINE_PASS { passOn (on, bins, count); });
}

template <typename On>
HALVORINE_PASS inline void SpectralAverager::passOn (On, float* bins, int count) noexcept
{
    // In chunks of 64 bins, each step a plain loop the path vectorises: the bins apart from
    // their interleaving, both outcomes of every bin computed, and the choice between them a
    // select (a choice between two computations would stay a branch per bin).
    constexpr int chunk = 64;
    float re[chunk], im[chunk], magnitude[chunk], scaledRe[chunk], scaledIm[chunk];
    for (int first = 0; first < count; first += chunk)
    {
        const int n = std::min (chunk, count - first);
        float* const x = bins + 2 * first;
        float* const avg = average.data() + first;
        for (int i = 0; i < n; ++i)
        {
            re[i] = x[2 * i];
            im[i] = x[2 * i + 1];
        }
        for (int i = 0; i < n; ++i)
        {
            magnitude[i] = std::sqrt (re[i] * re[i] + im[i] * im[i]);
            avg[i] = flushedByHand (avg[i] * 0.97f + magnitude[i] * 0.03f);
            const float scale = avg[i] / magnitude[i];   // the averaged magnitude, the present phase
            scaledRe[i] = re[i] * scale;
            scaledIm[i] = im[i] * scale;
        }
        for (int i = 0; i < n; ++i)
        {
            // A silent bin: the averaged magnitude at phase zero.
            const bool sounding = magnitude[i] > 1e-12f;
            x[2 * i] = sounding ? scaledRe[i] : avg[i];
            x[2 * i + 1] = sounding ? scaledIm[i] : 0.0f;
        }
    }
}
