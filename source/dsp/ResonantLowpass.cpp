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

// |1 + a1 e^-jw + a2 e^-2jw|^2 = 1 + a1^2 + a2^2 + 2 a1 (1 + a2) c + 2 a2 (2 c^2 - 1) with
// c = cos w, a parabola in c whose least value lies at c = -a1 (1 + a2) / (4 a2); where that is
// at or beyond c = 1, the least value, and so the peak, is at 0 Hz.
double ResonantLowpass::peakGain() const noexcept
{
    const double c = -a1 * (1.0 + a2) / (4.0 * a2);
    if (! (c < 1.0))
        return 1.0;
    const double at = std::max (c, -1.0);
    const double least = 1.0 + a1 * a1 + a2 * a2 + 2.0 * a1 * (1.0 + a2) * at + 2.0 * a2 * (2.0 * at * at - 1.0);
    return gain / std::sqrt (least);
}
