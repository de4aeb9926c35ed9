#pragma once

#include "FlushToZero.h"

// One-pole follower whose speed depends on the direction of travel.
// The divisors count updates: a divisor of 8 closes one eighth of the gap per update.
struct EnvelopeFollower
{
    double attack  = 1.0;   // divisor while the input is above the value
    double release = 1.0;   // divisor otherwise (also for equality and NaN)
    double value   = 0.0;

    double process (double x) noexcept
    {
        value = flushedByHand (value + (x - value) / (x > value ? attack : release));
        return value;
    }
};
