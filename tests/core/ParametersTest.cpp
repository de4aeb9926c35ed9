/*
 * Checks the plugin's parameters from two sides. The first two tests hold the processor's live
 * JUCE parameters to a list written out here by hand, and to stored values worked out by hand. The
 * later ones take params::table and its free functions and compare them with JUCE parameter
 * objects, either the processor's own or plain ones built from the same range. Values go in
 * through setValueNotifyingHost, which takes a proportion from 0 to 1, and come back in plain
 * units through apvts.getRawParameterValue.
 */
#include "core/Halvorine.h"
#include "core/Presets.h"

#include <gtest/gtest.h>

namespace
{
    // One parameter as a host should see it, in plain units rather than proportions. An empty
    // choices list marks a continuous parameter; a filled one marks a choice, whose values are the
    // indices into the list.
    struct Expected
    {
        const char* id;
        const char* name;
        float minimum, maximum, defaultValue;
        const char* label;
        std::vector<const char*> choices;
    };

    // Row order matters, since rows are matched to the processor's parameters by position. The
    // list repeats the numbers instead of reading params::table, so a change to that table shows
    // up here as a failure. A choice's maximum is its last index: five names give 0 to 4, six give
    // 0 to 5.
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
    // An assertion rather than an expectation, because the loop indexes the processor's list by
    // this table's size.
    ASSERT_EQ (all.size(), (int) table.size());

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& e = table[i];
        // getParameters hands out the base class, which knows neither the ID nor the range, hence
        // the cast.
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
        // The default comes back as a proportion, so it is converted first. For "input", 0 dB in
        // -40 to 12 is 40/52, about 0.769, and the way back may round, hence the tolerant
        // comparison. The raw value on the next line is already in plain units and must match
        // exactly.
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
            EXPECT_EQ (choice->getCurrentChoiceName(), e.choices[0]);
        }
    }
}

TEST (Parameters, valuesClampToTheRangeAndSnapToTheGrid)
{
    Halvorine processor;
    struct Case { const char* id; float set, stored; };
    // Levels have a grid of 0.1 and choices one of 1. So 12.06 is 120.6 steps, which rounds to 121
    // and is stored as 12.1, and 2.6 becomes index 3. Values past an end, such as -100 or 7, stop
    // at that end.
    for (auto c : { Case { "input", -100, -40 }, Case { "input", 30, 12 }, Case { "master", -100, -60 },
                    Case { "master", 12.5f, 12 }, Case { "bloom_level", 33.33f, 33.3f }, Case { "drone_level", 12.06f, 12.1f },
                    Case { "ghost_mode", 7, 5 }, Case { "bloom_mode", 2.4f, 2 }, Case { "evo_pattern", 2.6f, 3 },
                    Case { "glitch_mode", -3, 0 } })
    {
        auto* p = processor.apvts.getParameter (c.id);
        // convertTo0to1 already clamps and snaps, so the host is notified of a legal proportion.
        p->setValueNotifyingHost (p->convertTo0to1 (c.set));
        // The stored value has been to a proportion and back in float, so 33.3 need not return to
        // the last bit.
        EXPECT_NEAR (processor.apvts.getRawParameterValue (c.id)->load(), c.stored, 1e-4f) << c.id << " = " << c.set;
    }
}

// The table's arithmetic is the parameter objects', bit for bit: what the renderer and the page
// give the sound is what a host's parameter would hold.
TEST (ParameterTable, holdsWhatAHostsParameterHoldsOnceSet)
{
    Halvorine processor;
    for (int index = 0; index < params::count; ++index)
    {
        const auto& p = params::table[(size_t) index];
        auto* parameter = processor.apvts.getParameter (p.id);
        SCOPED_TRACE (p.id);

        // Values picked for rounding trouble: halves of a 0.1 step (0.05, 0.15), halves between
        // two choices (2.5, 3.5), their negative counterparts, and numbers far outside any range
        // here.
        std::vector<float> values { -0.05f, 0.05f, 0.15f, 2.5f, 3.5f, 12.06f, 33.33f, -2.0f, -7.5f, 1e9f, -1e9f };
        // The sweep runs 2 units past both ends. Its step of 0.013 does not divide the 0.1 grid,
        // so the values fall at many different places between grid points.
        for (float v = p.minimum - 2.0f; v <= p.maximum + 2.0f; v += 0.013f)
            values.push_back (v);
        for (const auto& preset : factoryPresets)
            values.push_back (preset.values[(size_t) index]);

        for (const float v : values)
        {
            // Plain equality, not EXPECT_FLOAT_EQ: a result one ulp away fails.
            EXPECT_EQ (params::toNormalised (index, v), parameter->convertTo0to1 (v)) << v;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
            ASSERT_EQ (params::held (index, v), processor.apvts.getRawParameterValue (p.id)->load()) << v;
            EXPECT_EQ (params::snapped (index, v), parameter->getNormalisableRange().snapToLegalValue (v)) << v;
        }
        // Proportions from -0.01 to 1.01, so both ends are also overshot and the clamping is
        // compared too.
        for (int k = -10; k <= 1010; ++k)
            ASSERT_EQ (params::fromNormalised (index, (float) k / 1000.0f), parameter->convertFrom0to1 ((float) k / 1000.0f)) << k;
    }
}

// The texts are the ones JUCE makes of a parameter with the same range and grid and no text
// functions of its own.
TEST (ParameterTable, textsAreThoseOfAPlainParameterOfTheSameRange)
{
    for (int index = 0; index < params::count; ++index)
    {
        const auto& p = params::table[(size_t) index];
        SCOPED_TRACE (p.id);
        // Held by the common base class, so the checks below serve both kinds of parameter.
        std::unique_ptr<juce::RangedAudioParameter> plain;
        if (p.isChoice())
            plain = std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { p.id, 1 }, p.name,
                                                                  juce::StringArray (p.choices.data(), p.numEntries), 0);
        else
            plain = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { p.id, 1 }, p.name,
                                                                 juce::NormalisableRange<float> (p.minimum, p.maximum, p.step), p.defaultValue);

        for (int k = 0; k <= 1000; ++k)
        {
            const float proportion = (float) k / 1000.0f;
            // JUCE's getText takes a proportion and params::text a plain value, so the proportion
            // is converted for one side only. The 0 sets no limit on the length.
            ASSERT_EQ (juce::String (params::text (index, params::fromNormalised (index, proportion))), plain->getText (proportion, 0))
                << proportion;
        }
        // The whole list goes to each parameter, so choice names reach numeric parameters and
        // numbers reach choices. JUCE's answer is a proportion, which is why the table's value is
        // normalised before the two are compared.
        for (const char* text : { "-6.0 dB", " 12", "+3.5", "abc", "", "1e1", ".5", "-0", "7,5", "1e", "2e+1x", "  -.25dB",
                                  "Ring Smash", "ring smash", "Off", "Minimal", "Stutter Glitch", "Glass " })
            EXPECT_EQ (params::toNormalised (index, params::valueOfText (index, text)), plain->getValueForText (text)) << '"' << text << '"';
    }

    // Fixed answers, independent of JUCE. The unit is appended only where there is one: "-6.0 dB"
    // for the master, but a bare "33.3" for a level.
    EXPECT_EQ (params::textWithUnit (params::master, -6.0f), "-6.0 dB");
    EXPECT_EQ (params::textWithUnit (params::bloomLevel, 33.3f), "33.3");
    EXPECT_EQ (params::textWithUnit (params::bloomTexture, 2.0f), "Ring Smash");
    // Voice Texture has five entries, 0 to 4, so index 7 has no text.
    EXPECT_EQ (params::text (params::bloomTexture, 7.0f), "");
    EXPECT_EQ (params::valueOfText (params::input, "-6.0 dB"), -6.0f);
    EXPECT_EQ (params::valueOfText (params::bloomTexture, "Ring Smash"), 2.0f);
    EXPECT_EQ (params::indexOf ("ghost_mode"), params::ghostMode);
    // An ID must match as a whole. "ghost" merely begins two of them, so the answer is -1.
    EXPECT_EQ (params::indexOf ("ghost"), -1);
}

// What the host shows is the table's text, with its unit.
TEST (ParameterTable, theHostsParametersShowTheTablesTexts)
{
    Halvorine processor;
    for (int index = 0; index < params::count; ++index)
    {
        auto* parameter = processor.apvts.getParameter (params::ids[(size_t) index]);
        for (int k = 0; k <= 100; ++k)
        {
            const float proportion = (float) k / 100.0f;
            const auto value = params::fromNormalised (index, proportion);
            // The unit is not part of getText; a host reads it separately as the label, checked
            // next.
            EXPECT_EQ (parameter->getText (proportion, 0), juce::String (params::text (index, value)));
            EXPECT_EQ (parameter->getLabel(), juce::String (params::table[(size_t) index].unit));
        }
    }
}
