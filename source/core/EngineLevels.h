#pragma once

#include "dsp/LinearRamp.h"

#include <array>
#include <cmath>

// The five engine output levels: each parameter (0..100) maps through its engine's law to a
// gain that every retarget reaches in 4000 samples.
struct EngineLevels
{
    enum Engine { bloom, drone, glitch, evo, ghost, count };

    static constexpr int rampLength = 4000;

    // Level laws, v in 0..100. The Drone never falls silent: at 0 it sits at -80 dB.
    static double law (int engine, double v) noexcept
    {
        switch (engine)
        {
            case bloom:  return v * 1.5 / 100.0;
            case drone:  return std::pow (10.0, (v * 80.0 / 100.0 - 80.0) / 20.0);
            case glitch: return v / 100.0;
            case evo:    return v / 100.0;
            case ghost:  return v * 0.7 / 100.0;
            default:     return 0.0;
        }
    }

    std::array<LinearRamp<double>, count> ramps;

    EngineLevels() noexcept { reset(); }

    // Everything at 0, so the first block fades every engine in from silence.
    void reset() noexcept
    {
        for (auto& r : ramps)
        {
            r.setLength (rampLength);
            r.reset (0.0);
        }
    }

    void setTargets (const std::array<float, count>& values) noexcept
    {
        for (int e = 0; e < count; ++e)
            ramps[(size_t) e].follow (law (e, values[(size_t) e]));
    }

    std::array<double, count> next() noexcept
    {
        std::array<double, count> gains;
        for (size_t e = 0; e < count; ++e)
            gains[e] = ramps[e].next();
        return gains;
    }
};
