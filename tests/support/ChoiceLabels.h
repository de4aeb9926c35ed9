#pragma once

// Every choice parameter's labels, in index order, as a host must show them: written out here
// (not read from the plug-in's code) for the tests that load a built plug-in without JUCE.

#include <string>
#include <vector>

struct ChoiceLabels
{
    const char* id;
    std::vector<std::string> labels;   // in index order
};

inline const std::vector<ChoiceLabels> choiceLabels {
    { "bloom_mode",    { "Dark Cave", "Daylight", "Bell", "Organ", "Glass" } },
    { "bloom_texture", { "Off", "Bass Warp", "Ring Smash", "Tremolo Wild", "Chaos" } },
    { "drone_mode",    { "Open Fifth", "Cluster", "Overtones", "Razor", "Minimal" } },
    { "glitch_mode",   { "Granular", "Robotic", "Bug", "Frozen", "Static" } },
    { "evo_mode",      { "Pure Sine", "Warm", "Hollow", "Quick", "Slow Drift" } },
    { "evo_pattern",   { "Random", "Sequential", "Ascending", "Fifths", "Minimal", "Mirror" } },
    { "ghost_mode",    { "Long Wash", "Short Shimmer", "Rhythmic Pulse", "Deep Space", "Chorus Thicken", "Stutter Glitch" } },
};
