#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The fourteen host parameters: identifiers, ranges, defaults and choice lists.
namespace params
{
    inline constexpr int versionHint = 1;

    // In the order they are added to the layout, which is the order the host sees.
    enum Index
    {
        input, master,
        bloomLevel, droneLevel, glitchLevel, evoLevel, ghostLevel,
        bloomMode, bloomTexture, droneMode, glitchMode, evoMode, evoPattern, ghostMode,
        count
    };

    inline constexpr std::array<const char*, count> ids {
        "input", "master",
        "bloom_level", "drone_level", "glitch_level", "evo_level", "ghost_level",
        "bloom_mode", "bloom_texture", "drone_mode", "glitch_mode", "evo_mode", "evo_pattern", "ghost_mode"
    };

    // The names hosts show.
    inline constexpr std::array<const char*, count> names {
        "Input", "Master",
        "Bloom Level", "Drone Level", "Glitch Level", "Pitch Evo Level", "Ghost Level",
        "Bloom Mode", "Voice Texture", "Drone Mode", "Glitch Mode", "Pitch Evo Mode", "Pitch Pattern", "Ghost Mode"
    };

    inline constexpr int firstLevel = bloomLevel;
    inline constexpr int firstChoice = bloomMode;
    inline constexpr int numChoices = count - firstChoice;

    // The two gains, in dB.
    struct DecibelRange { float minimum, maximum; };
    inline constexpr DecibelRange inputRange { -40.0f, 12.0f }, masterRange { -60.0f, 12.0f };

    juce::StringArray choices (int index);   // the entries of a choice parameter, in index order
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
