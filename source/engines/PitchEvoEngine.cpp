#include "PitchEvoEngine.h"

#include "dsp/Units.h"
#include "dsp/Isa.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

void PitchEvoEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (size_t v = 0; v < 3; ++v)
    {
        echo[v].prepare (4.0, sampleRate);
        loopTone[v].prepare (sampleRate);
    }
    outLeft.prepare (sampleRate);
    outRight.prepare (sampleRate);
    reset();
}

void PitchEvoEngine::reset() noexcept
{
    noteWalker.reset();

    static constexpr double startHz[3] = { 110.0, 146.8, 164.8 };
    static constexpr double echoSeconds[3] = { 1.2, 1.8, 2.4 };
    static constexpr double loopHz[3] = { 800.0, 700.0, 600.0 };
    for (size_t v = 0; v < 3; ++v)
    {
        glide[v].reset (startHz[v]);
        fundamental[v].phase = octave[v].phase = 0.0;
        echo[v].reset();
        echoTime[v] = echoSeconds[v] * sampleRate;
        loopTone[v].reset();
        loopTone[v].setParams (loopHz[v], 0.2);
        const double peak = loopTone[v].peakGain();
        feedback[v] = kFb[v] * peak < 1.0 ? kFb[v] : kFb[v] / peak;
    }

    outLeft.reset();
    outLeft.setParams (900.0, 0.3);
    outRight.reset();
    outRight.setParams (900.0, 0.3);

    mode = 0;
    octaveMix = 0.0;
    intervalMs = 6000.0;

    firstAt = (std::int64_t) (0.2 * sampleRate);
    secondAt = (std::int64_t) (2.5 * sampleRate);
    thirdAt = (std::int64_t) (4.5 * sampleRate);
    periodCount = sinceStart = 0;

    retune();
}

// The glide column is read at each chord change: a glide in progress keeps its time.
void PitchEvoEngine::setMode (int index) noexcept
{
    mode = std::clamp (index, 0, (int) std::size (modes) - 1);
    octaveMix = modes[mode].octaveMix;
}

void PitchEvoEngine::setPattern (int index) noexcept
{
    noteWalker.setPattern (index);
}

void PitchEvoEngine::setLoudness (double loudness) noexcept
{
    intervalMs = 8000.0 - 4000.0 * loudness;
}

void PitchEvoEngine::retune() noexcept
{
    noteWalker.bang();
    const int n = (int) std::max (msToSamples (modes[mode].glideMs, sampleRate), 1.0);
    for (size_t v = 0; v < 3; ++v)
        glide[v].setTarget (noteToHz (noteWalker.getNotes()[v]), n);
}

void PitchEvoEngine::process (double& left, double& right) noexcept
{
    process (&left, &right, 1);
}

void PitchEvoEngine::process (double* left, double* right, int n) noexcept
{
    isa::dispatch ([&] (auto on) HALVORINE_PASS { passOn (on, left, right, n); });
}

template <typename On>
HALVORINE_PASS inline void PitchEvoEngine::passOn (On, double* left, double* right, int n) noexcept
{
    // The phases of the three fundamentals and the three octaves of the pass, found sample by
    // sample (nothing feeds back into them), then all their sines at once. Without an octave
    // partial its sines are not taken (their phases still run on, so a mode switch finds them
    // in step).
   #pragma GCC diagnostic push
   #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"   // filled for the pass's n samples
    double fundamentals[maxPass][3], octaves[maxPass][3];
    auto fundamentalNow = fundamental, octaveNow = octave;   // locals for the pass (written back)
    const auto interval = (std::int64_t) msToSamples (intervalMs, sampleRate);   // the loudness changes between passes
    for (int j = 0; j < n; ++j)
    {
        // The period is compared with the present interval on every sample, so a louder voice
        // can end a wait already begun; the three early changes do not restart it.
        periodCount += 1;
        sinceStart += 1;
        if (periodCount >= interval)
        {
            periodCount = 0;
            retune();
        }
        if (sinceStart == firstAt)
            retune();
        if (sinceStart == secondAt)
            retune();
        if (sinceStart == thirdAt)
            retune();

        for (size_t v = 0; v < 3; ++v)
        {
            const double f = glide[v].next();
            fundamentals[j][v] = fundamentalNow[v].phase;
            octaves[j][v] = octaveNow[v].phase;
            const double step = f / sampleRate;
            fundamentalNow[v].advanceBy (step);
            octaveNow[v].advanceBy (2.0 * step);   // (2 f) / rate exactly: doubling is exact
        }
    }
    fundamental = fundamentalNow;
    octave = octaveNow;
    const bool withOctaves = octaveMix != 0.0;
    vectormath::sinTwoPiSingle (fundamentals[0], fundamentals[0], n * 3);
    if (withOctaves)
        vectormath::sinTwoPiSingle (octaves[0], octaves[0], n * 3);
   #pragma GCC diagnostic pop

    auto loops = loopTone;
    auto toLeft = outLeft, toRight = outRight;
    for (int j = 0; j < n; ++j)
    {
        double tap[3];
        for (size_t v = 0; v < 3; ++v)
        {
            const double s1 = fundamentals[j][v];
            const double excitation = (withOctaves ? s1 + octaveMix * octaves[j][v] : s1) * kLevel[v];

            // Read before write: the loop is one sample longer than the echo time.
            tap[v] = echo[v].read (echoTime[v]);
            const double back = loops[v].process (tap[v] * feedback[v]);
            echo[v].write (back + excitation);
        }

        left[j] = toLeft.process (tap[0] + 0.5 * tap[1] + 0.2 * tap[2]);
        right[j] = toRight.process (tap[2] + 0.5 * tap[1] + 0.2 * tap[0]);
    }
    loopTone = loops;
    outLeft = toLeft;
    outRight = toRight;
}
