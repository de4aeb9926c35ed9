#include "GhostEngine.h"

#include <algorithm>
#include <cmath>

void GhostEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    inputTone.prepare (sampleRate);
    inputTone.setParams (3000.0, 0.3);
    outputTone.prepare (sampleRate);
    outputTone.setParams (1500.0, 0.3);

    octaveShifter.prepare (0.5);
    tail.prepare (8.0, sampleRate);

    drive = { 5.0, 2000.0, 0.1 };
    feedTarget = 0.1;
    mode = 0;

    for (size_t k = 0; k < tapDelay.size(); ++k)
        tapDelay[k].reset (tapsMs[0][k] * 0.001 * sampleRate);
}

// The taps glide to their new delays over 20 ms; the line keeps what it holds.
void GhostEngine::setMode (int index) noexcept
{
    mode = std::clamp (index, 0, 5);
    const int n = (int) std::max (0.02 * sampleRate, 1.0);
    for (size_t k = 0; k < tapDelay.size(); ++k)
        tapDelay[k].setTarget (tapsMs[mode][k] * 0.001 * sampleRate, n);
}

void GhostEngine::setLoudness (double loudness) noexcept
{
    feedTarget = 0.2 + (0.7 - 0.2) * loudness;
}

double GhostEngine::process (double voice) noexcept
{
    const double y = inputTone.process (voice);
    const float p = octaveShifter.processSample ((float) y);
    tail.write ((double) (p * 1.48f));   // the gain in single precision

    double taps[3];
    for (size_t k = 0; k < 3; ++k)
        taps[k] = tail.read (tapDelay[k].next());   // after the write: d samples ago

    const double z = outputTone.process (tapGains[0] * taps[0] + tapGains[1] * taps[1] + tapGains[2] * taps[2]);
    const double e = drive.process (feedTarget);
    return 0.7 * std::tanh (10.0 * e * z);
}
