#pragma once

// A value that moves in a straight line to a target over a whole number of samples.
struct LinearRamp
{
    double current   = 0.0;   // the value returned by the last step
    double target    = 0.0;
    double step      = 0.0;   // per-sample increment
    int    remaining = 0;     // samples still to go; 0 means idle

    // Always restarts, even towards the target already set. Callers pass steps >= 1.
    void setTarget (double value, int steps) noexcept
    {
        target = value;
        remaining = steps;
        step = (value - current) / steps;
    }

    void reset (double value) noexcept
    {
        current = target = value;
        remaining = 0;
    }

    // The last step lands exactly on the target, so long ramps do not drift.
    double next() noexcept
    {
        if (remaining >= 1)
        {
            current += step;
            if (--remaining == 0)
                current = target;
        }
        return current;
    }
};
