#include "SpectralAverager.h"

#include "dsp/Isa.h"

#include <cmath>

void SpectralAverager::prepare()
{
    average.assign ((size_t) numBins, 0.0f);
    stft.prepare ([this] (float* bins, int count) { frame (bins, count); });
}

void SpectralAverager::frame (float* bins, int count) noexcept
{
    isa::dispatch ([&] (auto on) HALVORINE_PASS { passOn (on, bins, count); });
}

template <typename On>
HALVORINE_PASS inline void SpectralAverager::passOn (On, float* bins, int count) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        float& re = bins[2 * k];
        float& im = bins[2 * k + 1];
        const float m = std::sqrt (re * re + im * im);
        float& avg = average[(size_t) k];
        avg = avg * 0.97f + m * 0.03f;

        if (m > 1e-12f)
        {
            const float scale = avg / m;   // the averaged magnitude, the present phase
            re *= scale;
            im *= scale;
        }
        else
        {
            re = avg;   // a silent bin: the averaged magnitude at phase zero
            im = 0.0f;
        }
    }
}
