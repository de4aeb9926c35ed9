#include "DroneEngine.h"

#include "dsp/Units.h"

#include <algorithm>
#include <cmath>

void DroneEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    static constexpr double presetChord[numVoices] = { 220.0, 110.0, 329.6, 440.0, 659.3, 880.0 };
    for (int k = 0; k < numVoices; ++k)
    {
        voiceFreq[(size_t) k].reset (presetChord[k]);
        filter[(size_t) k].prepare (sampleRate);
        filter[(size_t) k].setParams (800.0, 0.4);
        oscillator[(size_t) k].phase = 0.0;
        vibrato[(size_t) k].phase = 0.0;
        sawPhase[(size_t) k] = 0.0;
    }

    amplitude.reset (0.1);
    mode = 0;
    sawAmount = 0.0;
    cutoff = 800.0;
}

// Only the saw level changes at once; the intervals and glide wait for the next note, the
// cutoff range for the next tick.
void DroneEngine::setMode (int index) noexcept
{
    mode = std::clamp (index, 0, (int) std::size (modes) - 1);
    sawAmount = modes[mode].sawLevel;
}

void DroneEngine::setNote (double note) noexcept
{
    const double base = note >= 36.0 ? note : 36.0;   // also for a NaN note
    const auto& row = modes[mode];

    const double voiceNotes[numVoices] = { base, base - row.belowSemis, base + row.aboveSemis[0], base + row.aboveSemis[1],
                                           base + row.aboveSemis[2], base + row.aboveSemis[3] };

    const int steps = (int) std::max (msToSamples (row.glideMs, sampleRate), 1.0);
    for (int k = 0; k < numVoices; ++k)
        voiceFreq[(size_t) k].setTarget (noteToHz (voiceNotes[k]), steps);
}

void DroneEngine::setDynamics (double loudness, double brightness) noexcept
{
    const double target = loudness < 0.0 ? 0.15 : 0.15 + 0.25 * std::pow (std::min (loudness, 1.0), 1.5);
    amplitude.setTarget (target, (int) std::max (0.02 * sampleRate, 1.0));
    cutoff = 400.0 + (modes[mode].fullCutoffHz - 400.0) * brightness;
}

void DroneEngine::process (double& left, double& right) noexcept
{
    // Per voice: vibrato rate (Hz), vibrato depth (Hz, added to the frequency), pan gains.
    static constexpr double rate[numVoices]  = { 0.03, 0.05, 0.07, 0.04, 0.09, 0.11 };
    static constexpr double depth[numVoices] = { 1.3, 0.65, 2.0, 2.5, 4.0, 5.0 };
    static constexpr double panL[numVoices]  = { 0.9, 0.65, 0.55, 0.55, 0.45, 0.2 };
    static constexpr double panR[numVoices]  = { 0.2, 0.45, 0.55, 0.55, 0.65, 0.9 };

    const double a = amplitude.next();
    left = right = 0.0;
    double sawSum = 0.0;

    for (size_t k = 0; k < numVoices; ++k)
    {
        const double f = voiceFreq[k].next();
        const double m = f + depth[k] * vibrato[k].next (rate[k], sampleRate);
        filter[k].setParams (cutoff, 0.4);
        const double s = oscillator[k].next (m, sampleRate);
        const double y = filter[k].process (s * a);
        left += y * panL[k];
        right += y * panR[k];

        // Sawtooth with a polynomial band-limited step correction at the same frequency.
        const double dt = std::max (std::abs (m) / sampleRate, 0.000001);
        double t = sawPhase[k];
        double c = 0.0;
        if (t < dt)
        {
            const double u = t / dt;
            c = 2.0 * u - u * u - 1.0;
        }
        else if (t > 1.0 - dt)
        {
            const double u = (t - 1.0) / dt;
            c = u * u + 2.0 * u + 1.0;
        }
        sawSum += (2.0 * t - 1.0) - c;
        t += dt;
        if (t >= 1.0)
            t -= 1.0;
        sawPhase[k] = t;
    }

    left += sawSum * sawAmount;
    right += sawSum * sawAmount;
}
