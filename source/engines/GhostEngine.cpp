/*
 * Turns a mono voice into three delayed, octave-down echoes whose gain follows the loudness.
 * setMode and setLoudness set targets, and the sample loop glides the tap delays and the drive
 * towards them. The single-sample calls run the block call with a length of one, so one loop holds
 * the whole signal path. prepare comes first, as the line and the tap delays depend on the rate.
 */
#include "GhostEngine.h"

#include "dsp/Units.h"
#include "dsp/Isa.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

void GhostEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    inputTone.prepare (sampleRate);
    outputTone.prepare (sampleRate);
    octaveShifter.prepare (0.5);
    tail.prepare (8.0, sampleRate);
    // Last, because reset converts the tap delays to samples at the new rate.
    reset();
}

void GhostEngine::reset() noexcept
{
    inputTone.reset();
    inputTone.setParams (3000.0, 0.3);
    outputTone.reset();
    outputTone.setParams (1500.0, 0.3);
    octaveShifter.reset();
    tail.reset();

    drive = restingDrive;
    feedTarget = restingDrive.value;
    mode = 0;

    for (size_t k = 0; k < tapDelay.size(); ++k)
        tapDelay[k].reset (msToSamples (tapsMs[0][k], sampleRate));
}

// The taps glide to their new delays over 20 ms; the line keeps what it holds.
void GhostEngine::setMode (int index) noexcept
{
    mode = std::clamp (index, 0, (int) std::size (tapsMs) - 1);
    // 882 steps at 44.1 kHz; the floor of one keeps a step in the ramp below 50 Hz.
    const int n = (int) std::max (0.02 * sampleRate, 1.0);
    for (size_t k = 0; k < tapDelay.size(); ++k)
        tapDelay[k].setTarget (msToSamples (tapsMs[mode][k], sampleRate), n);
}

void GhostEngine::setLoudness (double loudness) noexcept
{
    // Linear and not clamped, so loudness is expected in 0..1: 0.5 gives 0.45.
    feedTarget = quietDrive + (loudDrive - quietDrive) * loudness;
}

double GhostEngine::process (double voice) noexcept
{
    return outputCeiling * std::tanh (processUnsaturated (voice));
}

double GhostEngine::processUnsaturated (double voice) noexcept
{
    double out;
    processUnsaturated (&voice, &out, 1);
    return out;
}

void GhostEngine::processUnsaturated (const double* voice, double* out, int n) noexcept
{
    isa::dispatch ([&] (auto on) HALVORINE_PASS { passOn (on, voice, out, n); });
}

template <typename On>
HALVORINE_PASS inline void GhostEngine::passOn (On, const double* voice, double* out, int n) noexcept
{
    // The filters and glides in locals for the pass (written back at its end), where the
    // compiler keeps them apart from the arrays it writes.
    auto input = inputTone, output = outputTone;
    auto taps = tapDelay;
    auto driveNow = drive;
    // Read once, so one target holds for the whole pass.
    const double feed = feedTarget;

    for (int j = 0; j < n; ++j)
    {
        const double y = input.process (voice[j]);
        const float p = octaveShifter.processSample ((float) y);
        tail.write ((double) (p * octaveMakeUp));

        double tap[3];
        for (size_t k = 0; k < 3; ++k)
            tap[k] = tail.read (taps[k].next());   // after the write: d samples ago

        const double z = output.process (tapGains[0] * tap[0] + tapGains[1] * tap[1] + tapGains[2] * tap[2]);
        const double e = driveNow.process (feed);
        // A drive of 0.45 multiplies the filtered taps by 4.5.
        out[j] = driveGain * e * z;
    }

    // Without these the next pass would restart from old filter and glide states; the shifter and
    // the line are used in place.
    inputTone = input;
    outputTone = output;
    tapDelay = taps;
    drive = driveNow;
}
