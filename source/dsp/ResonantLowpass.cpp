#include "ResonantLowpass.h"

#include <algorithm>
#include <cmath>

double ResonantLowpass::angle (double newFrequency) const noexcept
{
    const double fc = newFrequency < 10.0 ? 10.0 : std::min (newFrequency, 0.45 * sampleRate);
    return 2.0 * M_PI * fc / sampleRate;
}

void ResonantLowpass::updateCoefficients() noexcept
{
    setCoefficients (std::cos (angle (frequency)));
}

void ResonantLowpass::setCoefficients (double cosine) noexcept
{
    const double r = resonance < 0.0 ? 0.5 : 0.5 + 0.4999 * std::min (resonance, 1.0);
    a1 = -2.0 * r * cosine;
    a2 = r * r;
    gain = 1.0 + a1 + a2;
}
