#include "GlitchEngine.h"

#include "dsp/Units.h"
#include "dsp/Isa.h"
#include "dsp/VectorMath.h"

#include <algorithm>

void GlitchEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    sourceLength = std::max ((int) (0.6 * sampleRate), shortestRing);
    source.resize ((size_t) sourceLength);
    tone.prepare (sampleRate);
    echo.prepare (1.0, sampleRate);
    reset();
}

void GlitchEngine::reset() noexcept
{
    std::fill (source.begin(), source.end(), 0.0);
    writePos = 0;
    readPos = 0.0;

    tone.reset();
    echo.reset();
    leftDelay.reset (0.12 * sampleRate);
    rightDelay.reset (0.28 * sampleRate);

    mode = 0;
    tone.setParams (2500.0, 0.2);
    grainLength = region (0.15 * sampleRate);
}

double GlitchEngine::region (double samples) const noexcept
{
    return std::clamp (samples, shortestRegion, (double) sourceLength);
}

namespace
{
    constexpr bool everyStepShorterThanTheShortestRegion()
    {
        for (const auto& row : GlitchEngine::modes)
            if (row.speed + row.wobbleDepth >= GlitchEngine::shortestRegion || row.speed - row.wobbleDepth <= 0.0)
                return false;
        return true;
    }
    static_assert (everyStepShorterThanTheShortestRegion(), "the play head moves forward by less than a region each sample");
}

// Tone and region change at once; the taps glide over 20 ms. The play head stays where it is.
void GlitchEngine::setMode (int index) noexcept
{
    mode = std::clamp (index, 0, (int) std::size (modes) - 1);
    const auto& row = modes[mode];
    tone.setParams (row.toneHz, 0.2);
    grainLength = region (msToSamples (row.grainMs, sampleRate));

    const int n = (int) std::max (0.02 * sampleRate, 1.0);
    leftDelay.setTarget (msToSamples (row.leftMs, sampleRate), n);
    rightDelay.setTarget (msToSamples (row.rightMs, sampleRate), n);
}

void GlitchEngine::process (double input, double& left, double& right) noexcept
{
    process (&input, &left, &right, 1);
}

void GlitchEngine::process (const double* input, double* left, double* right, int n) noexcept
{
    isa::dispatch ([&] (auto on) HALVORINE_PASS { passOn (on, input, left, right, n); });
}

template <typename On>
HALVORINE_PASS inline void GlitchEngine::passOn (On, const double* input, double* left, double* right, int n) noexcept
{
    const auto& row = modes[mode];
    const double rate = sampleRate;

    // The state the pass runs on, in locals for the pass (written back at its end): the
    // compiler cannot keep a member in a register across the stores to the arrays.
    auto wobbleNow = wobble, ringNow = ring;
    auto toneNow = tone;
    double* const ringBuffer = source.data();
    int writeAt = writePos;
    double position = readPos;

    // The modulators' phases for the pass, then their sines at once. At zero depth a
    // modulator's sine would only be multiplied by zero: its phase runs on alone.
   #pragma GCC diagnostic push
   #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"   // filled for the pass's n samples
    double wobbles[maxPass], rings[maxPass];
    for (int j = 0; j < n; ++j)
    {
        wobbles[j] = wobbleNow.phase;
        wobbleNow.advance (0.3, rate);
        rings[j] = ringNow.phase;
        ringNow.advance (80.0, rate);
    }
    if (row.wobbleDepth != 0.0)
        vectormath::sinTwoPi (wobbles, wobbles, n);
    if (row.ringDepth != 0.0)
        vectormath::sinTwoPiSingle (rings, rings, n);
   #pragma GCC diagnostic pop

    const int length = sourceLength;
    const double grain = grainLength;
    const auto wrap = [length] (int slot) { return slot >= length ? slot - length : slot; };
    for (int j = 0; j < n; ++j)
    {
        ringBuffer[writeAt] = input[j];
        if (++writeAt == length)
            writeAt = 0;

        const double w = row.wobbleDepth != 0.0 ? wobbles[j] : 0.0;

        // The fetch uses the position before this sample's advance; its second point may lie
        // one slot past the region.
        // The play head never leaves [0, ring length), so one subtraction wraps a slot.
        const int i = (int) position;
        const double a = ringBuffer[wrap (i)];
        const double b = ringBuffer[wrap (i + 1)];
        const double frac = position - i;

        // One wrap each way per sample: a play head left beyond a shortened region comes back
        // one region length per sample.
        position += row.speed + row.wobbleDepth * w;
        if (position >= grain)
            position -= grain;
        if (position < 0.0)
            position += grain;

        const double s = a + frac * (b - a);
        const double y = toneNow.process (s) * 0.55;
        echo.write (row.ringDepth != 0.0 ? y * (1.0 + row.ringDepth * rings[j]) : y);

        left[j] = 0.9 * echo.read (leftDelay.next());
        right[j] = 0.9 * echo.read (rightDelay.next());
    }

    wobble = wobbleNow;
    ring = ringNow;
    tone = toneNow;
    writePos = writeAt;
    readPos = position;
}
