#pragma once

// A linear ramp that keeps its own length: every retarget takes the same number of samples.
struct LevelRamp
{
    double current   = 0.0;
    double target    = 0.0;
    double step      = 0.0;
    int    length    = 1;     // samples of every retarget
    int    remaining = 0;

    // Ignored when value equals the present target exactly (a NaN is always different),
    // so an unchanged parameter never restarts a ramp in progress.
    void setTarget (double value) noexcept
    {
        if (value == target)
            return;

        target = value;
        remaining = length;
        step = (value - current) / length;
    }

    void reset (double value) noexcept
    {
        current = target = value;
        remaining = 0;
    }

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
