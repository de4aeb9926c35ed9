#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Circular buffer with a power-of-two size and a linearly interpolated fractional read.
struct DelayLine
{
    std::vector<double> buffer;   // sized once in prepare
    int mask = 0;                 // buffer size minus 1
    int writeIndex = 0;           // the slot the next write goes to

    // The only step that allocates: at least maxSeconds plus two samples, rounded up
    // to a power of two, all zero.
    void prepare (double maxSeconds, double sampleRate)
    {
        const int n = (int) (maxSeconds * sampleRate) + 2;
        int size = 1;
        while (size < n)
            size *= 2;

        buffer.resize ((size_t) size);
        mask = size - 1;
        reset();
    }

    // Silence in every slot, the next write at the start.
    void reset() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0);
        writeIndex = 0;
    }

    void write (double x) noexcept
    {
        buffer[(size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    // Delay in samples from the slot written last: after writing x[n], read (0) is x[n]
    // and read (d) is x[n - d]. Reading before writing adds one sample of delay.
    double read (double delay) const noexcept
    {
        const double pos = writeIndex - delay;
        // The floor of pos by truncation and a correction: exact for every position a line's
        // size allows, and no call to the C library where the processor has no rounding
        // instruction (SSE2).
        int i = (int) pos;
        if ((double) i > pos)
            --i;
        const double frac = pos - i;
        const double a = buffer[(size_t) ((i - 1) & mask)];
        const double b = buffer[(size_t) (i & mask)];
        return a + frac * (b - a);
    }
};
