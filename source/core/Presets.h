#pragma once

#include "Parameters.h"

#include <array>

// The factory presets: named, complete sets of the fourteen parameter values that show what the
// engines can do. The first is the parameters' defaults.
struct FactoryPreset
{
    const char* name;
    std::array<float, params::count> values;   // plain values, in the order of params::ids
};

extern const std::array<FactoryPreset, 10> factoryPresets;
