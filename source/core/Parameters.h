#pragma once

#include <array>
#include <string>
#include <string_view>

// The fourteen host parameters, described once: identifiers, names, ranges, grids, defaults,
// units and choice lists, and the arithmetic and texts every host sees of them. The JUCE layout,
// the CLAP's texts and steps, the presets, the renderer's settings and the page's controls are
// all made from this table.
namespace params
{
    inline constexpr int versionHint = 1;   // the same for every parameter

    // In the order they are added to the layout, which is the order the host sees.
    enum Index
    {
        input, master,
        bloomLevel, droneLevel, glitchLevel, evoLevel, ghostLevel,
        bloomMode, bloomTexture, droneMode, glitchMode, evoMode, evoPattern, ghostMode,
        count
    };

    inline constexpr int firstLevel = bloomLevel;
    inline constexpr int firstChoice = bloomMode;
    inline constexpr int numChoices = count - firstChoice;
    inline constexpr int maxChoiceEntries = 6;

    struct Parameter
    {
        const char* id;
        const char* name;     // as hosts show it
        float minimum, maximum;
        float step;           // the grid a value snaps to: 0.1 for a float, 1 for a choice's index
        float defaultValue;
        const char* unit;     // shown after the value ("dB"), or empty
        float skew;           // 1: linear
        std::array<const char*, maxChoiceEntries> choices;   // a choice's entries in index order
        int numEntries;       // 0 for a float

        constexpr bool isChoice() const noexcept { return numEntries > 0; }
    };

    namespace detail
    {
        constexpr Parameter decibels (const char* id, const char* name, float minimum)
        {
            return { id, name, minimum, 12.0f, 0.1f, 0.0f, "dB", 1.0f, {}, 0 };
        }
        constexpr Parameter level (const char* id, const char* name, float defaultValue)
        {
            return { id, name, 0.0f, 100.0f, 0.1f, defaultValue, "", 1.0f, {}, 0 };
        }
        template <typename... Entries>
        constexpr Parameter choice (const char* id, const char* name, Entries... entries)
        {
            constexpr int n = (int) sizeof... (entries);
            return { id, name, 0.0f, (float) (n - 1), 1.0f, 0.0f, "", 1.0f, { entries... }, n };
        }
    }

    inline constexpr std::array<Parameter, count> table {
        detail::decibels ("input", "Input", -40.0f),
        detail::decibels ("master", "Master", -60.0f),
        detail::level ("bloom_level", "Bloom Level", 60.0f),
        detail::level ("drone_level", "Drone Level", 50.0f),
        detail::level ("glitch_level", "Glitch Level", 60.0f),
        detail::level ("evo_level", "Pitch Evo Level", 30.0f),
        detail::level ("ghost_level", "Ghost Level", 80.0f),
        detail::choice ("bloom_mode", "Bloom Mode", "Dark Cave", "Daylight", "Bell", "Organ", "Glass"),
        detail::choice ("bloom_texture", "Voice Texture", "Off", "Bass Warp", "Ring Smash", "Tremolo Wild", "Chaos"),
        detail::choice ("drone_mode", "Drone Mode", "Open Fifth", "Cluster", "Overtones", "Razor", "Minimal"),
        detail::choice ("glitch_mode", "Glitch Mode", "Granular", "Robotic", "Bug", "Frozen", "Static"),
        detail::choice ("evo_mode", "Pitch Evo Mode", "Pure Sine", "Warm", "Hollow", "Quick", "Slow Drift"),
        detail::choice ("evo_pattern", "Pitch Pattern", "Random", "Sequential", "Ascending", "Fifths", "Minimal", "Mirror"),
        detail::choice ("ghost_mode", "Ghost Mode", "Long Wash", "Short Shimmer", "Rhythmic Pulse", "Deep Space", "Chorus Thicken", "Stutter Glitch"),
    };

    inline constexpr std::array<const char*, count> ids = []
    {
        std::array<const char*, count> all {};
        for (size_t p = 0; p < all.size(); ++p)
            all[p] = table[p].id;
        return all;
    }();

    inline constexpr std::array<const char*, count> names = []
    {
        std::array<const char*, count> all {};
        for (size_t p = 0; p < all.size(); ++p)
            all[p] = table[p].name;
        return all;
    }();

    // The index of the parameter with this identifier, or -1.
    int indexOf (std::string_view id) noexcept;

    // The value arithmetic of the host's parameter objects, in single precision, operation for
    // operation, so that what the sound is given is what a host's parameter holds:
    // - snapped: on the grid (a float to the nearest step from the minimum, a choice to the
    //   nearest index, halves to even) and within the range;
    // - toNormalised / fromNormalised: between the value and the 0..1 a host automates (a
    //   value is snapped first; a proportion is clamped to 0..1 and the value snapped after);
    // - held: what the parameter holds once a host sets it to this value (through 0..1).
    float snapped (int index, float value) noexcept;
    float toNormalised (int index, float value) noexcept;
    float fromNormalised (int index, float proportion) noexcept;
    float held (int index, float value) noexcept;

    // The text hosts show for a value (no unit): a float with as many decimals as its step has
    // ("-6.0"), a choice's entry by its index truncated ("Ring Smash"; empty outside the list).
    std::string text (int index, float value);
    // The same with the unit after a space where there is one ("-6.0 dB").
    std::string textWithUnit (int index, float value);
    // The value a host's typed text means: a float is read from the number the text starts with
    // (after spaces; 0 when it starts with none), so "-6 dB" is -6; a choice is the index of the
    // entry the text names exactly, or -1 (which the range clamps to the first).
    float valueOfText (int index, std::string_view text);
}
