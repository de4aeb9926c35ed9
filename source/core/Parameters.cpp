/*
 * Builds the list of parameters the host sees: two gains in dB, five levels from 0 to 100 and
 * seven choices. Three small lambdas each turn an index into a parameter, looking up its
 * identifier and name in the header's tables, and the choice one also fetches its entries from
 * params::choices. The layout then takes ownership of them.
 */
#include "Parameters.h"

// An entry's position is the value presets store, so reordering a list changes them: bloom mode 3
// in Cathedral is Organ.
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

    auto decibels = [] (int index, DecibelRange range, float defaultValue)
    {
        // Steps of 0.1 dB and no skew: an input of 0 dB sits at 40/52, about 0.77, of the host's
        // normalised range.
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { ids[(size_t) index], versionHint }, names[(size_t) index],
            juce::NormalisableRange<float> (range.minimum, range.maximum, 0.1f, 1.0f, false), defaultValue,
            juce::AudioParameterFloatAttributes().withLabel ("dB"));
    };

    auto level = [] (int index, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { ids[(size_t) index], versionHint }, names[(size_t) index],
            juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f, 1.0f, false), defaultValue);
    };

    auto choice = [] (int index)
    {
        return std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID { ids[(size_t) index], versionHint }, names[(size_t) index], choices (index), 0);
    };

    // These defaults repeat the first factory preset, so change both together.
    layout.add (decibels (input, inputRange, 0.0f),
                decibels (master, masterRange, 0.0f),
                level (bloomLevel, 60.0f),
                level (droneLevel, 50.0f),
                level (glitchLevel, 60.0f),
                level (evoLevel, 30.0f),
                level (ghostLevel, 80.0f),
                choice (bloomMode),
                choice (bloomTexture),
                choice (droneMode),
                choice (glitchMode),
                choice (evoMode),
                choice (evoPattern),
                choice (ghostMode));
    return layout;
}
