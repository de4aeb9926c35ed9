#include "DroneEngine.h"

#include "dsp/SineOscillator.h"
#include "dsp/Units.h"
#include "dsp/Isa.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

void DroneEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    static constexpr double presetChord[numVoices] = { 220.0, 110.0, 329.6, 440.0, 659.3, 880.0 };
    for (int k = 0; k < numVoices; ++k)
        voiceFreq[(size_t) k].reset (presetChord[k]);
    voices = {};
    filterShape.prepare (sampleRate);
    filterShape.setParams (800.0, 0.4);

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

namespace
{
    constexpr int lanes = DroneEngine::lanes;

    // Each lane's phase advanced by its step (its frequency over the sample rate).
    [[gnu::always_inline]] inline void advanceAll (double* phase, const double* step) noexcept
    {
        for (int k = 0; k < lanes; ++k)
            phase[k] = SineOscillator::advanced (phase[k], step[k]);
    }

    // Each voice's low-pass on its sine at the common level: y = gain x - a1 y1 - a2 y2.
    [[gnu::always_inline]] inline void filterAll (const double* sine, double level, double gain, double a1, double a2,
                    double* y1, double* y2, double* y) noexcept
    {
        for (int k = 0; k < lanes; ++k)
        {
            y[k] = gain * (sine[k] * level) - a1 * y1[k] - a2 * y2[k];
            y2[k] = y1[k];
            y1[k] = y[k];
        }
    }

    // Each voice's sawtooth sample with its polynomial band-limited step correction (when
    // `shaped`), then its phase advanced by the same step (|f| / rate is |f / rate| exactly).
    [[gnu::always_inline]] inline void sawAll (double* phase, const double* step, bool shaped, double* saw) noexcept
    {
        for (int k = 0; k < lanes; ++k)
        {
            const double dt = std::max (std::abs (step[k]), 0.000001);
            const double t = phase[k];
            if (shaped)
            {
                const double u0 = t / dt, u1 = (t - 1.0) / dt;
                const double c = t < dt ? 2.0 * u0 - u0 * u0 - 1.0
                               : t > 1.0 - dt ? u1 * u1 + 2.0 * u1 + 1.0
                                              : 0.0;
                saw[k] = (2.0 * t - 1.0) - c;
            }
            const double next = t + dt;
            phase[k] = next >= 1.0 ? next - 1.0 : next;
        }
    }
}

void DroneEngine::process (double& left, double& right) noexcept
{
    process (&left, &right, 1);
}

// The lane loops above are inlined into each clone of this function. The phases of a pass are
// found sample by sample (nothing feeds back into them), then all their sines at once.
void DroneEngine::process (double* left, double* right, int n) noexcept
{
    isa::dispatch ([&] () HALVORINE_PASS
    {
        // Per voice: vibrato rate (Hz), vibrato depth (Hz, added to the frequency), pan gains.
        // The idle lanes stand still at phase 0, where every sine is 0.
        static constexpr double rate[lanes]      = { 0.03, 0.05, 0.07, 0.04, 0.09, 0.11, 0.0, 0.0 };
        static constexpr double depth[numVoices] = { 1.3, 0.65, 2.0, 2.5, 4.0, 5.0 };
        static constexpr double panL[numVoices]  = { 0.9, 0.65, 0.55, 0.55, 0.45, 0.2 };
        static constexpr double panR[numVoices]  = { 0.2, 0.45, 0.55, 0.55, 0.65, 0.9 };

        // Filled for the pass's n samples before they are read.
       #pragma GCC diagnostic push
       #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
        // The sines are taken of the six voices' lanes only, packed.
        double vibrato[maxPass][numVoices], step[maxPass][lanes], oscillator[maxPass][numVoices];

        double vibratoStep[lanes];
        for (int k = 0; k < lanes; ++k)
            vibratoStep[k] = rate[k] / sampleRate;
        for (int j = 0; j < n; ++j)
        {
            std::copy (voices.vibratoPhase, voices.vibratoPhase + numVoices, vibrato[j]);
            advanceAll (voices.vibratoPhase, vibratoStep);
        }
        vectormath::sinTwoPi (vibrato[0], vibrato[0], n * numVoices);
       #pragma GCC diagnostic pop

        for (int j = 0; j < n; ++j)
        {
            for (int k = 0; k < lanes; ++k)
                step[j][k] = (k < numVoices ? voiceFreq[(size_t) k].next() + depth[k] * vibrato[j][k] : 0.0) / sampleRate;
            std::copy (voices.oscillatorPhase, voices.oscillatorPhase + numVoices, oscillator[j]);
            advanceAll (voices.oscillatorPhase, step[j]);
        }
        vectormath::sinTwoPi (oscillator[0], oscillator[0], n * numVoices);

        filterShape.setParams (cutoff, 0.4);
        for (int j = 0; j < n; ++j)
        {
            double sine[lanes] = {}, y[lanes];
            std::copy (oscillator[j], oscillator[j] + numVoices, sine);
            filterAll (sine, amplitude.next(), filterShape.gain, filterShape.a1, filterShape.a2, voices.y1, voices.y2, y);

            double l = 0.0, r = 0.0;
            for (size_t k = 0; k < numVoices; ++k)
            {
                l += y[k] * panL[k];
                r += y[k] * panR[k];
            }

            // Sawtooths at the same frequencies; their phases run on in the modes without a saw
            // layer, so a mode switch finds them in step.
            double saw[lanes] = {};
            sawAll (voices.sawPhase, step[j], sawAmount != 0.0, saw);
            if (sawAmount != 0.0)
            {
                double sawSum = 0.0;
                for (size_t k = 0; k < numVoices; ++k)
                    sawSum += saw[k];
                l += sawSum * sawAmount;
                r += sawSum * sawAmount;
            }
            left[j] = l;
            right[j] = r;
        }
    });
}
