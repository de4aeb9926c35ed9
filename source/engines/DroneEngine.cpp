#include "DroneEngine.h"

#include "dsp/Units.h"
#include "dsp/VectorMath.h"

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

    // The voices are independent until they are summed: the six vibrato sines, then the six
    // oscillator sines, are each taken at once (two idle lanes make a whole vector).
    constexpr int lanes = 8;
    static_assert (numVoices <= lanes);
    double phases[lanes] = {}, vibratoOut[lanes], m[numVoices], sine[lanes];
    for (size_t k = 0; k < numVoices; ++k)
        phases[k] = vibrato[k].phase;
    vectormath::sinTwoPi (phases, vibratoOut, lanes);
    for (size_t k = 0; k < numVoices; ++k)
    {
        vibrato[k].advance (rate[k], sampleRate);
        m[k] = voiceFreq[k].next() + depth[k] * vibratoOut[k];
        phases[k] = oscillator[k].phase;
        oscillator[k].advance (m[k], sampleRate);
    }
    vectormath::sinTwoPi (phases, sine, lanes);

    left = right = 0.0;
    for (size_t k = 0; k < numVoices; ++k)
    {
        filter[k].setParams (cutoff, 0.4);
        const double y = filter[k].process (sine[k] * a);
        left += y * panL[k];
        right += y * panR[k];
    }

    // Sawtooths with a polynomial band-limited step correction at the same frequencies; their
    // phases run on in the modes without a saw layer, so a mode switch finds them in step.
    double sawSum = 0.0;
    for (size_t k = 0; k < numVoices; ++k)
    {
        const double dt = std::max (std::abs (m[k]) / sampleRate, 0.000001);
        double t = sawPhase[k];
        if (sawAmount != 0.0)
        {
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
        }
        t += dt;
        if (t >= 1.0)
            t -= 1.0;
        sawPhase[k] = t;
    }

    if (sawAmount != 0.0)
    {
        left += sawSum * sawAmount;
        right += sawSum * sawAmount;
    }
}
