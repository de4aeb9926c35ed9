#pragma once

#include "FlushToZero.h"

#include <cmath>

// First-order DC blocker: a zero at 0 Hz and a pole just inside it. With a 5 Hz corner it leaves
// a voice's band alone (-0.02 dB at 80 Hz) and settles a step in the input's offset within about
// 0.15 s, so an offset from a microphone or interface never reaches what follows.
struct DcBlocker
{
    static constexpr double cornerHz = 5.0;

    double r  = 0.0;   // the pole
    double x1 = 0.0;   // the last input
    double y1 = 0.0;   // the last output

    void prepare (double sampleRate) noexcept
    {
        r = std::exp (-2.0 * M_PI * cornerHz / sampleRate);
        reset();
    }

    void reset() noexcept { x1 = y1 = 0.0; }

    double process (double x) noexcept
    {
        const double y = flushedByHand ((x - x1) + r * y1);
        x1 = x;
        y1 = y;
        return y;
    }
};
