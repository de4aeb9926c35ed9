#include "PitchEvoEngine.h"

#include "dsp/Units.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

void PitchEvoEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    noteWalker.reset();

    static constexpr double startHz[3] = { 110.0, 146.8, 164.8 };
    static constexpr double echoSeconds[3] = { 1.2, 1.8, 2.4 };
    static constexpr double loopHz[3] = { 800.0, 700.0, 600.0 };
    for (size_t v = 0; v < 3; ++v)
    {
        glide[v].reset (startHz[v]);
        fundamental[v].phase = octave[v].phase = 0.0;
        echo[v].prepare (4.0, sampleRate);
        echoTime[v] = echoSeconds[v] * sampleRate;
        loopTone[v].prepare (sampleRate);
        loopTone[v].setParams (loopHz[v], 0.2);
    }

    outLeft.prepare (sampleRate);
    outLeft.setParams (900.0, 0.3);
    outRight.prepare (sampleRate);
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
    // The period is compared with the present interval on every sample, so a louder voice can
    // end a wait already begun; the three early changes do not restart it.
    periodCount += 1;
    sinceStart += 1;
    if (periodCount >= (std::int64_t) msToSamples (intervalMs, sampleRate))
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

    // The three fundamentals and the three octaves at once. Without an octave partial its sines
    // are not taken (their phases still run on, so a mode switch finds them in step).
    constexpr int lanes = 8;
    double phases[lanes] = {}, sines[lanes];
    for (size_t v = 0; v < 3; ++v)
    {
        const double f = glide[v].next();
        phases[v] = fundamental[v].phase;
        phases[v + 3] = octave[v].phase;
        fundamental[v].advance (f, sampleRate);
        octave[v].advance (2.0 * f, sampleRate);
    }
    vectormath::sinTwoPi (phases, sines, octaveMix != 0.0 ? lanes : lanes / 2);

    double tap[3];
    for (size_t v = 0; v < 3; ++v)
    {
        const double s1 = sines[v];
        const double excitation = (octaveMix != 0.0 ? s1 + octaveMix * sines[v + 3] : s1) * kLevel[v];

        // Read before write: the loop is one sample longer than the echo time.
        tap[v] = echo[v].read (echoTime[v]);
        const double back = loopTone[v].process (tap[v] * kFb[v]);
        echo[v].write (back + excitation);
    }

    left = outLeft.process (tap[0] + 0.5 * tap[1] + 0.2 * tap[2]);
    right = outRight.process (tap[2] + 0.5 * tap[1] + 0.2 * tap[0]);
}
