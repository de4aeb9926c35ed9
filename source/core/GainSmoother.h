/*
 * Moves a gain to its target in equal steps, one per `next()`. `setup` must run first: until it
 * sets a length (960 steps at 48000 Hz), each new target is a jump.
 */
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

// Linear smoother for the input and master gains, in single precision like the host buffer.
struct GainSmoother
{
    float current   = 0.0f;
    float target    = 0.0f;
    int   remaining = 0;
    float step      = 0.0f;
    int   length    = 0;      // steps to the target

    void setup (double sampleRate) noexcept
    {
        length = (int) std::floor (0.02 * sampleRate);
        current = target;
        remaining = 0;
    }

    // Jumps without a ramp.
    void setCurrentAndTarget (float value) noexcept
    {
        current = target = value;
        remaining = 0;
    }

    void setTarget (float value) noexcept
    {
        // A repeated target leaves a ramp in progress alone; restarting it on every call would
        // keep postponing its end.
        if (approximatelyEqual (value, target))
            return;

        if (length <= 0)
        {
            setCurrentAndTarget (value);
            return;
        }

        target = value;
        remaining = length;
        // Starting from `current` keeps a retarget in mid-ramp free of jumps.
        step = (target - current) / (float) length;
    }

    float next() noexcept
    {
        if (remaining <= 0)
            return target;

        --remaining;
        // The last step takes the target itself, so rounding errors from the repeated additions
        // don't remain.
        current = remaining == 0 ? target : current + step;
        return current;
    }

private:
    static bool approximatelyEqual (float a, float b) noexcept
    {
        const float diff = std::abs (a - b);
        return diff <= FLT_MIN || diff <= FLT_EPSILON * std::max (std::abs (a), std::abs (b));
    }
};
