#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The fourteen host parameters: identifiers, ranges, defaults and choice lists.
namespace params
{
    inline constexpr int versionHint = 1;

    // In the order they are added to the layout, which is the order the host sees.
    inline constexpr std::array<const char*, 14> ids {
        "input", "master",
        "bloom_level", "drone_level", "glitch_level", "evo_level", "ghost_level",
        "bloom_mode", "bloom_texture", "drone_mode", "glitch_mode", "evo_mode", "evo_pattern", "ghost_mode"
    };

    enum Index
    {
        input, master,
        bloomLevel, droneLevel, glitchLevel, evoLevel, ghostLevel,
        bloomMode, bloomTexture, droneMode, glitchMode, evoMode, evoPattern, ghostMode,
        count
    };

    inline constexpr int firstChoice = bloomMode;
    inline constexpr int numChoices = count - firstChoice;

    juce::StringArray choices (int index);   // the entries of a choice parameter, in index order
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
