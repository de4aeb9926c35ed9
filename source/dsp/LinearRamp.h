#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

// A value that moves in a straight line to a target over a whole number of steps. The last
// step lands exactly on the target, so long ramps do not drift. Double precision for the
// engines, single precision for the gains applied to the host buffer.
//
// Two ways to move it: setTarget (value, steps) always restarts, even towards the target
// already set; follow (value) ramps over the ramp's own length and leaves a ramp in progress
// alone when the value is the present target, so a parameter read every block restarts nothing
// while it stays put. In double precision "the present target" means exactly it (a NaN always
// counts as new); in single precision, anything within float rounding of it.
template <typename Value = double>
struct LinearRamp
{
    Value current = 0;   // the value returned by the last step
    Value target  = 0;
    Value step    = 0;   // per-step increment
    int remaining = 0;   // steps still to go; 0 means idle
    int length    = 0;   // steps of a follow(); 0 jumps

    void setLength (int steps) noexcept { length = steps; }

    // The length as a duration: whole samples, rounded down.
    void setLength (double seconds, double sampleRate) noexcept
    {
        length = (int) std::floor (seconds * sampleRate);
    }

    // Jumps without a ramp.
    void reset (Value value) noexcept
    {
        current = target = value;
        remaining = 0;
    }

    // Callers pass steps >= 1.
    void setTarget (Value value, int steps) noexcept
    {
        target = value;
        remaining = steps;
        step = (value - current) / (Value) steps;
    }

    void follow (Value value) noexcept
    {
        if (isPresentTarget (value))
            return;

        if (length <= 0)
            reset (value);
        else
            setTarget (value, length);
    }

    bool isPresentTarget (Value value) const noexcept
    {
        if constexpr (std::is_same_v<Value, float>)
        {
            const float diff = std::abs (value - target);
            return diff <= FLT_MIN || diff <= FLT_EPSILON * std::max (std::abs (value), std::abs (target));
        }
        else
        {
            return value == target;
        }
    }

    Value next() noexcept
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
