#include "DroneEngine.h"

#include "dsp/Units.h"
#include "dsp/Isa.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

void DroneEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    filterShape.prepare (sampleRate);
    reset();
}

void DroneEngine::reset() noexcept
{
    static constexpr double presetChord[numVoices] = { 220.0, 110.0, 329.6, 440.0, 659.3, 880.0 };
    for (int k = 0; k < numVoices; ++k)
        voiceFreq[(size_t) k].reset (presetChord[k]);
    voices = {};
    filterShape.reset();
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

    // The lanes as vectors of the path's own width (Bytes): two selects in a row vectorise
    // where the compiler would leave a loop of them scalar.
    template <int Bytes>
    struct Lanes : isa::Vector<double, Bytes>
    {
        using Vector = typename isa::Vector<double, Bytes>::Type;
        static_assert (lanes % Lanes::width == 0, "whole vectors");
    };

    // Each lane's phase advanced by its step (its frequency over the sample rate), wrapped
    // once, as SineOscillator::advanced does it.
    template <typename L>
    HALVORINE_PASS inline void advanceAll (double* phase, const double* step) noexcept
    {
        for (int k = 0; k < lanes; k += L::width)
        {
            typename L::Vector p, s;
            L::load (p, phase + k);
            L::load (s, step + k);
            p += s;
            const typename L::Vector belowOne = p >= 1.0 ? p - 1.0 : p;
            const typename L::Vector wrapped = belowOne < 0.0 ? belowOne + 1.0 : belowOne;
            L::store (phase + k, wrapped);
        }
    }

    // Each voice's sawtooth sample with its polynomial band-limited step correction (when
    // `shaped`), then its phase advanced by the same step (|f| / rate is |f / rate| exactly), on
    // whole vectors of lanes (a choice per lane as a select, where a scalar loop would branch).
    template <typename L>
    HALVORINE_PASS inline void sawAll (double* phase, const double* step, bool shaped, double* saw) noexcept
    {
        using Vector = typename L::Vector;
        for (int k = 0; k < lanes; k += L::width)
        {
            Vector s, t;
            L::load (s, step + k);
            L::load (t, phase + k);
            // |s| held between 1e-6 and half a cycle a sample: a step of a whole cycle or more
            // (a voice above the rate, at a very low rate) would carry the phase past the one
            // wrap, and the ramp would grow without bound; at half a cycle the voice sits at
            // Nyquist.
            const Vector size = s < 0.0 ? -s : s;
            const Vector floored = size < 0.000001 ? 0.000001 + (Vector) {} : size;   // std::max (|s|, 1e-6)
            const Vector dt = floored > 0.5 ? 0.5 + (Vector) {} : floored;
            if (shaped)
            {
                const Vector u0 = t / dt, u1 = (t - 1.0) / dt;
                const Vector c = t < dt ? 2.0 * u0 - u0 * u0 - 1.0
                               : t > 1.0 - dt ? u1 * u1 + 2.0 * u1 + 1.0
                                              : (Vector) {};
                L::store (saw + k, (2.0 * t - 1.0) - c);
            }
            const Vector next = t + dt;
            L::store (phase + k, next >= 1.0 ? next - 1.0 : next);
        }
    }
}

void DroneEngine::process (double& left, double& right) noexcept
{
    process (&left, &right, 1);
}

// The lane loops above are compiled for each path, on its own vectors. The phases of a pass are
// found sample by sample (nothing feeds back into them), then all their sines at once.
void DroneEngine::process (double* left, double* right, int n) noexcept
{
    isa::dispatch ([&] (auto on) HALVORINE_PASS { passOn (on, left, right, n); });
}

template <typename On>
HALVORINE_PASS inline void DroneEngine::passOn (On, double* left, double* right, int n) noexcept
{
    using L = Lanes<On::vectorBytes>;

    // Per voice: vibrato rate (Hz), vibrato depth (Hz, added to the frequency), pan gains.
    // The idle lanes stand still at phase 0, where every sine is 0.
    static constexpr double rate[lanes]      = { 0.03, 0.05, 0.07, 0.04, 0.09, 0.11, 0.0, 0.0 };
    static constexpr double depth[lanes]     = { 1.3, 0.65, 2.0, 2.5, 4.0, 5.0, 0.0, 0.0 };
    static constexpr double panL[numVoices]  = { 0.9, 0.65, 0.55, 0.55, 0.45, 0.2 };
    static constexpr double panR[numVoices]  = { 0.2, 0.45, 0.55, 0.55, 0.65, 0.9 };

    // The voices' state and the level in locals for the pass (written back at its end), where
    // the compiler keeps them apart from the arrays it writes.
    Voices state = voices;
    auto level = amplitude;
    const double sampleRateNow = sampleRate;

    // Filled for the pass's n samples before they are read.
   #pragma GCC diagnostic push
   #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    // The oscillators' sines are taken of the six voices' lanes only, packed.
    double vibrato[maxPass][lanes], step[maxPass][lanes], oscillator[maxPass][numVoices];
    double frequency[maxPass][lanes];

    // The vibratos by rotation: every vibratoAnchor samples from prepare each lane's sine and
    // cosine are taken exactly (to one ulp, cos x as sin (x + 1/4 turn)), with those of its
    // step; in between the pair is turned by the step sample by sample. The rounding of the
    // turns stays near 1e-14, far below anything a few Hz of depth could make heard, and the
    // phases themselves run on as before.
    constexpr int vectors = lanes / L::width;
    double vibratoStep[lanes];
    for (int k = 0; k < lanes; ++k)
        vibratoStep[k] = rate[k] / sampleRateNow;
    typename L::Vector sine[vectors], cosine[vectors], turnSine[vectors], turnCosine[vectors];
    for (int v = 0; v < vectors; ++v)
    {
        L::load (sine[v], state.vibratoSine + v * L::width);
        L::load (cosine[v], state.vibratoCosine + v * L::width);
        L::load (turnSine[v], state.turnSine + v * L::width);
        L::load (turnCosine[v], state.turnCosine + v * L::width);
    }
    for (int j = 0; j < n; ++j)
    {
        if (state.sinceAnchor == 0)
        {
            double exact[4][lanes];
            for (int k = 0; k < lanes; ++k)
            {
                exact[0][k] = state.vibratoPhase[k];
                exact[1][k] = state.vibratoPhase[k] + 0.25;
                exact[2][k] = vibratoStep[k];
                exact[3][k] = vibratoStep[k] + 0.25;
            }
            vectormath::sinTwoPi (exact[0], exact[0], 4 * lanes);
            for (int v = 0; v < vectors; ++v)
            {
                L::load (sine[v], exact[0] + v * L::width);
                L::load (cosine[v], exact[1] + v * L::width);
                L::load (turnSine[v], exact[2] + v * L::width);
                L::load (turnCosine[v], exact[3] + v * L::width);
            }
        }
        state.sinceAnchor = state.sinceAnchor + 1 == vibratoAnchor ? 0 : state.sinceAnchor + 1;

        for (int v = 0; v < vectors; ++v)
        {
            L::store (vibrato[j] + v * L::width, sine[v]);
            const typename L::Vector turned = sine[v] * turnCosine[v] + cosine[v] * turnSine[v];
            cosine[v] = cosine[v] * turnCosine[v] - sine[v] * turnSine[v];
            sine[v] = turned;
        }
        advanceAll<L> (state.vibratoPhase, vibratoStep);
    }
    for (int v = 0; v < vectors; ++v)
    {
        L::store (state.vibratoSine + v * L::width, sine[v]);
        L::store (state.vibratoCosine + v * L::width, cosine[v]);
        L::store (state.turnSine + v * L::width, turnSine[v]);
        L::store (state.turnCosine + v * L::width, turnCosine[v]);
    }
   #pragma GCC diagnostic pop

    // The voices' glides over the pass, side by side (from local copies), then every step at
    // once; the idle lanes' steps are 0.
    std::array<LinearRamp<double>, numVoices> glides = voiceFreq;
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < lanes; ++k)
            frequency[j][k] = k < numVoices ? glides[(size_t) k].next() : 0.0;
    voiceFreq = glides;
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < lanes; ++k)
            step[j][k] = (frequency[j][k] + depth[k] * vibrato[j][k]) / sampleRateNow;

    for (int j = 0; j < n; ++j)
    {
        for (int k = 0; k < numVoices; ++k)
            oscillator[j][k] = state.oscillatorPhase[k];
        advanceAll<L> (state.oscillatorPhase, step[j]);
    }
    vectormath::sinTwoPiSingle (oscillator[0], oscillator[0], n * numVoices);

    // Each voice's low-pass on its sine at the common level, y = gain x - a1 y1 - a2 y2, on
    // whole vectors of lanes kept in registers from sample to sample.
    filterShape.setParams (cutoff, 0.4);
    const double gain = filterShape.gain, a1 = filterShape.a1, a2 = filterShape.a2;
    typename L::Vector y1[vectors], y2[vectors];
    for (int v = 0; v < vectors; ++v)
    {
        L::load (y1[v], state.y1 + v * L::width);
        L::load (y2[v], state.y2 + v * L::width);
    }

    // The sines laid out in whole lanes (the idle ones 0) and the level's steps, before the
    // loop that reads them: a vector read right after its lanes were written one by one would
    // wait for the writes.
    double sines[maxPass][lanes], levels[maxPass];
    for (int j = 0; j < n; ++j)
    {
        for (int k = 0; k < lanes; ++k)
            sines[j][k] = k < numVoices ? oscillator[j][k] : 0.0;
        levels[j] = level.next();
    }

    for (int j = 0; j < n; ++j)
    {
        double y[lanes];
        for (int v = 0; v < vectors; ++v)
        {
            typename L::Vector x;
            L::load (x, sines[j] + v * L::width);
            const typename L::Vector out = gain * (x * levels[j]) - a1 * y1[v] - a2 * y2[v];
            y2[v] = y1[v];
            y1[v] = out;
            L::store (y + v * L::width, out);
        }

        double l = 0.0, r = 0.0;
        for (size_t k = 0; k < numVoices; ++k)
        {
            l += y[k] * panL[k];
            r += y[k] * panR[k];
        }

        // Sawtooths at the same frequencies; their phases run on in the modes without a saw
        // layer, so a mode switch finds them in step.
        double saw[lanes] = {};
        sawAll<L> (state.sawPhase, step[j], sawAmount != 0.0, saw);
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

    for (int v = 0; v < vectors; ++v)
    {
        L::store (state.y1 + v * L::width, y1[v]);
        L::store (state.y2 + v * L::width, y2[v]);
    }
    voices = state;
    amplitude = level;
}
