#include "GlitchEngine.h"

#include "dsp/Units.h"
#include "dsp/Isa.h"
#include "dsp/VectorMath.h"

#include <algorithm>

void GlitchEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    sourceLength = (int) (0.6 * sampleRate);
    source.assign ((size_t) sourceLength, 0.0);
    writePos = 0;
    readPos = 0.0;

    tone.prepare (sampleRate);
    echo.prepare (1.0, sampleRate);
    leftDelay.reset (0.12 * sampleRate);
    rightDelay.reset (0.28 * sampleRate);

    mode = 0;
    tone.setParams (2500.0, 0.2);
    grainLength = std::min (0.15 * sampleRate, (double) sourceLength);
}

// Tone and region change at once; the taps glide over 20 ms. The play head stays where it is.
void GlitchEngine::setMode (int index) noexcept
{
    mode = std::clamp (index, 0, (int) std::size (modes) - 1);
    const auto& row = modes[mode];
    tone.setParams (row.toneHz, 0.2);
    grainLength = std::min (msToSamples (row.grainMs, sampleRate), (double) sourceLength);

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
    isa::dispatch ([&] () HALVORINE_PASS
    {
        const auto& row = modes[mode];

        // The modulators' phases for the pass, then their sines at once. At zero depth a
        // modulator's sine would only be multiplied by zero: its phase runs on alone.
       #pragma GCC diagnostic push
       #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"   // filled for the pass's n samples
        double wobbles[maxPass], rings[maxPass];
        for (int j = 0; j < n; ++j)
        {
            wobbles[j] = wobble.phase;
            wobble.advance (0.3, sampleRate);
            rings[j] = ring.phase;
            ring.advance (80.0, sampleRate);
        }
        if (row.wobbleDepth != 0.0)
            vectormath::sinTwoPi (wobbles, wobbles, n);
        if (row.ringDepth != 0.0)
            vectormath::sinTwoPi (rings, rings, n);
       #pragma GCC diagnostic pop

        for (int j = 0; j < n; ++j)
        {
            source[(size_t) writePos] = input[j];
            if (++writePos == sourceLength)
                writePos = 0;

            const double w = row.wobbleDepth != 0.0 ? wobbles[j] : 0.0;

            // The fetch uses the position before this sample's advance; its second point may lie
            // one slot past the region.
            // The play head never leaves [0, ring length), so one subtraction wraps a slot.
            const int i = (int) readPos;
            const auto wrap = [this] (int slot) { return slot >= sourceLength ? slot - sourceLength : slot; };
            const double a = source[(size_t) wrap (i)];
            const double b = source[(size_t) wrap (i + 1)];
            const double frac = readPos - i;

            // One wrap each way per sample: a play head left beyond a shortened region comes back
            // one region length per sample.
            readPos += row.speed + row.wobbleDepth * w;
            if (readPos >= grainLength)
                readPos -= grainLength;
            if (readPos < 0.0)
                readPos += grainLength;

            const double s = a + frac * (b - a);
            const double y = tone.process (s) * 0.55;
            echo.write (row.ringDepth != 0.0 ? y * (1.0 + row.ringDepth * rings[j]) : y);

            left[j] = 0.9 * echo.read (leftDelay.next());
            right[j] = 0.9 * echo.read (rightDelay.next());
        }
    });
}
