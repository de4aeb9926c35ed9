#include "Parameters.h"

juce::StringArray params::choices (int index)
{
    switch (index)
    {
        case bloomMode:    return { "Dark Cave", "Daylight", "Bell", "Organ", "Glass" };
        case bloomTexture: return { "Off", "Bass Warp", "Ring Smash", "Tremolo Wild", "Chaos" };
        case droneMode:    return { "Open Fifth", "Cluster", "Overtones", "Razor", "Minimal" };
        case glitchMode:   return { "Granular", "Robotic", "Bug", "Frozen", "Static" };
        case evoMode:      return { "Pure Sine", "Warm", "Hollow", "Quick", "Slow Drift" };
        case evoPattern:   return { "Random", "Sequential", "Ascending", "Fifths", "Minimal", "Mirror" };
        case ghostMode:    return { "Long Wash", "Short Shimmer", "Rhythmic Pulse", "Deep Space", "Chorus Thicken", "Stutter Glitch" };
        default:           return {};
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace params;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    auto decibels = [] (const char* id, const char* name, float minimum, float maximum, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, versionHint }, name,
            juce::NormalisableRange<float> (minimum, maximum, 0.1f, 1.0f, false), defaultValue,
            juce::AudioParameterFloatAttributes().withLabel ("dB"));
    };

    auto level = [] (const char* id, const char* name, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, versionHint }, name,
            juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f, 1.0f, false), defaultValue);
    };

    auto choice = [] (int index, const char* name)
    {
        return std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID { ids[(size_t) index], versionHint }, name, choices (index), 0);
    };

    layout.add (decibels (ids[input],  "Input",  -40.0f, 12.0f, 0.0f),
                decibels (ids[master], "Master", -60.0f, 12.0f, 0.0f),
                level (ids[bloomLevel],  "Bloom Level",     60.0f),
                level (ids[droneLevel],  "Drone Level",     50.0f),
                level (ids[glitchLevel], "Glitch Level",    60.0f),
                level (ids[evoLevel],    "Pitch Evo Level", 30.0f),
                level (ids[ghostLevel],  "Ghost Level",     80.0f),
                choice (bloomMode,    "Bloom Mode"),
                choice (bloomTexture, "Voice Texture"),
                choice (droneMode,    "Drone Mode"),
                choice (glitchMode,   "Glitch Mode"),
                choice (evoMode,      "Pitch Evo Mode"),
                choice (evoPattern,   "Pitch Pattern"),
                choice (ghostMode,    "Ghost Mode"));
    return layout;
}
