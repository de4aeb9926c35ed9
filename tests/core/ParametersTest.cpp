/*
 * Pins the parameter list that a host sees. One table holds the expected ID, name, range, default
 * and choices, and the first test walks it in step with the processor's own list, so order counts
 * as much as content. The second test pushes out-of-range and off-grid values through the host's
 * normalised route and reads back what the processor's parameter state then holds.
 */
#include "core/Halvorine.h"

#include <gtest/gtest.h>

namespace
{
    struct Expected
    {
        const char* id;
        const char* name;
        float minimum, maximum, defaultValue;
        const char* label;
        std::vector<const char*> choices;
    };

    // Row order must match the order in which the processor registers its parameters, since rows
    // are compared by index. An empty choice list marks a continuous parameter; otherwise the
    // maximum is the last index, so five choices give 0 to 4.
    const std::vector<Expected> table {
        { "input",         "Input",           -40, 12,  0,  "dB", {} },
        { "master",        "Master",          -60, 12,  0,  "dB", {} },
        { "bloom_level",   "Bloom Level",       0, 100, 60, "",   {} },
        { "drone_level",   "Drone Level",       0, 100, 50, "",   {} },
        { "glitch_level",  "Glitch Level",      0, 100, 60, "",   {} },
        { "evo_level",     "Pitch Evo Level",   0, 100, 30, "",   {} },
        { "ghost_level",   "Ghost Level",       0, 100, 80, "",   {} },
        { "bloom_mode",    "Bloom Mode",        0, 4, 0, "", { "Dark Cave", "Daylight", "Bell", "Organ", "Glass" } },
        { "bloom_texture", "Voice Texture",     0, 4, 0, "", { "Off", "Bass Warp", "Ring Smash", "Tremolo Wild", "Chaos" } },
        { "drone_mode",    "Drone Mode",        0, 4, 0, "", { "Open Fifth", "Cluster", "Overtones", "Razor", "Minimal" } },
        { "glitch_mode",   "Glitch Mode",       0, 4, 0, "", { "Granular", "Robotic", "Bug", "Frozen", "Static" } },
        { "evo_mode",      "Pitch Evo Mode",    0, 4, 0, "", { "Pure Sine", "Warm", "Hollow", "Quick", "Slow Drift" } },
        { "evo_pattern",   "Pitch Pattern",     0, 5, 0, "", { "Random", "Sequential", "Ascending", "Fifths", "Minimal", "Mirror" } },
        { "ghost_mode",    "Ghost Mode",        0, 5, 0, "", { "Long Wash", "Short Shimmer", "Rhythmic Pulse", "Deep Space", "Chorus Thicken", "Stutter Glitch" } },
    };
}

TEST (Parameters, hostSeesTheFourteenInOrderWithTheirRangesAndDefaults)
{
    Halvorine processor;
    const auto& all = processor.getParameters();
    // Fatal on a mismatch, because the loop indexes the processor's list by table row.
    ASSERT_EQ (all.size(), (int) table.size());

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& e = table[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[(int) i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (e.id);

        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());

        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (range.start, e.minimum);
        EXPECT_EQ (range.end, e.maximum);
        EXPECT_EQ (range.skew, 1.0f);
        // The default comes back normalised, so it is converted first: 0 dB in -40 to 12 is stored
        // as 40/52, about 0.769. The raw value below is already in real units.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (p->getDefaultValue()), e.defaultValue);
        EXPECT_EQ (processor.apvts.getRawParameterValue (e.id)->load(), e.defaultValue);

        if (e.choices.empty())
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
            EXPECT_FLOAT_EQ (range.interval, 0.1f);
        }
        else
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
            ASSERT_NE (choice, nullptr);
            ASSERT_EQ (choice->choices.size(), (int) e.choices.size());
            for (size_t c = 0; c < e.choices.size(); ++c)
                EXPECT_EQ (choice->choices[(int) c], e.choices[c]);
            // Every choice row defaults to index 0, so a fresh processor must show the first name.
            EXPECT_EQ (choice->getCurrentChoiceName(), e.choices[0]);
        }
    }
}

TEST (Parameters, valuesClampToTheRangeAndSnapToTheGrid)
{
    Halvorine processor;
    struct Case { const char* id; float set, stored; };
    // Values past an end stop there (12.5 becomes 12), levels go to the nearest 0.1 (12.06 becomes
    // 12.1), and choices round rather than truncate (2.6 becomes 3).
    for (auto c : { Case { "input", -100, -40 }, Case { "input", 30, 12 }, Case { "master", -100, -60 },
                    Case { "master", 12.5f, 12 }, Case { "bloom_level", 33.33f, 33.3f }, Case { "drone_level", 12.06f, 12.1f },
                    Case { "ghost_mode", 7, 5 }, Case { "bloom_mode", 2.4f, 2 }, Case { "evo_pattern", 2.6f, 3 },
                    Case { "glitch_mode", -3, 0 } })
    {
        auto* p = processor.apvts.getParameter (c.id);
        p->setValueNotifyingHost (p->convertTo0to1 (c.set));
        // The trip through 0 to 1 costs some float precision; the tolerance absorbs that yet stays
        // far below one 0.1 step.
        EXPECT_NEAR (processor.apvts.getRawParameterValue (c.id)->load(), c.stored, 1e-4f) << c.id << " = " << c.set;
    }
}
