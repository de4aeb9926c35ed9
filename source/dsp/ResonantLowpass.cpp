#include "ResonantLowpass.h"

#include <algorithm>
#include <cmath>

void ResonantLowpass::updateCoefficients() noexcept
{
    const double r  = resonance < 0.0 ? 0.5 : 0.5 + 0.4999 * std::min (resonance, 1.0);
    const double fc = frequency < 10.0 ? 10.0 : std::min (frequency, 0.45 * sampleRate);

    a1 = -2.0 * r * std::cos (2.0 * M_PI * fc / sampleRate);
    a2 = r * r;
    gain = 1.0 + a1 + a2;
}
