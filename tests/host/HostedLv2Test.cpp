// The built LV2 as JUCE's LV2 host loads it (the validator's host too). Its parameters are patch
// properties: the host sends its values with a run and learns the plug-in's from the run's
// messages. A state restored or a program chosen must win over values the host set and had not
// sent yet, and the host must show the plug-in's values straight after it, prepared or not.

#include "support/Lv2Bundle.h"
#include "support/SavedState.h"
#include "core/Halvorine.h"
#include "core/Presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
    using Values = std::vector<float>;   // plain values (units, a choice's index), in params order

    struct HostedLv2 : ::testing::Test
    {
        juce::AudioPluginFormatManager formats;
        juce::OwnedArray<juce::PluginDescription> types;
        Halvorine reader;   // reads the plug-in's own state, as a processor of the same code

        void SetUp() override
        {
            findBuiltLv2 (formats, types);
            ASSERT_EQ (types.size(), 1);
        }

        std::unique_ptr<juce::AudioPluginInstance> load (bool prepared)
        {
            juce::String error;
            auto p = formats.createPluginInstance (*types[0], 48000, 256, error);
            EXPECT_NE (p, nullptr) << error;
            if (p != nullptr && prepared)
                p->prepareToPlay (48000, 256);
            return p;
        }

        const juce::NormalisableRange<float>& range (size_t i)
        {
            return dynamic_cast<juce::RangedAudioParameter*> (reader.getParameters()[(int) i])->getNormalisableRange();
        }

        juce::AudioProcessorParameter* hostParameter (juce::AudioPluginInstance& p, size_t i)
        {
            for (auto* parameter : p.getParameters())
                if (parameter->getName (64) == params::names[i])
                    return parameter;
            ADD_FAILURE() << "no parameter " << params::names[i];
            return nullptr;
        }

        // Sets a parameter through the host by its plain value.
        void setPlain (juce::AudioPluginInstance& p, size_t i, float plain)
        {
            hostParameter (p, i)->setValue ((plain - range (i).start) / (range (i).end - range (i).start));
        }

        // What the host shows: the LV2 declares each parameter's plain range, which the host
        // maps linearly onto 0 … 1.
        Values hostValues (juce::AudioPluginInstance& p)
        {
            Values v;
            for (size_t i = 0; i < params::count; ++i)
                v.push_back (range (i).start + hostParameter (p, i)->getValue() * (range (i).end - range (i).start));
            return v;
        }

        // What the plug-in holds: its state as the host saves it, read back.
        Values pluginValues (juce::AudioPluginInstance& p)
        {
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            const SavedState state (saved);
            EXPECT_TRUE (state.found());
            reader.setStateInformation (state.pluginBytes().getData(), (int) state.pluginBytes().getSize());
            Values v;
            for (size_t i = 0; i < params::count; ++i)
                v.push_back (range (i).convertFrom0to1 (reader.getParameters()[(int) i]->getValue()));
            return v;
        }

        void expectSame (const Values& got, const Values& want, const char* what)
        {
            for (size_t i = 0; i < params::count; ++i)
                EXPECT_NEAR (got[i], want[i], 1e-3f * (range (i).end - range (i).start)) << what << ": " << params::names[i];
        }

        static void processABlock (juce::AudioPluginInstance& p)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
        }
    };
}

TEST_F (HostedLv2, hostAndPluginAgreeAfterRestoresAndProgramsWhateverTheHostSetBefore)
{
    // A state away from the defaults and from every program (made by a host that ran a block, so
    // the plug-in had its values).
    Values restored;
    juce::MemoryBlock restoredState;
    {
        auto reference = load (true);
        ASSERT_NE (reference, nullptr);
        for (size_t i = 0; i < params::count; ++i)
            setPlain (*reference, i, i < params::firstLevel ? -12.5f - 4.0f * (float) i
                                     : i < params::firstChoice ? 20.0f + 7.0f * (float) i : range (i).end);
        processABlock (*reference);
        reference->getStateInformation (restoredState);
        restored = pluginValues (*reference);
        expectSame (hostValues (*reference), restored, "the reference");
    }

    // Values the host sets: none of them the restored state's or a program's.
    const auto setValues = [&] (juce::AudioPluginInstance& p)
    {
        for (size_t i = 0; i < params::count; ++i)
            setPlain (p, i, i < params::firstLevel ? 6.5f - 2.0f * (float) i
                            : i < params::firstChoice ? 81.5f - 3.0f * (float) i : 1.0f);
    };
    const auto restore = [&] (juce::AudioPluginInstance& p) { p.setStateInformation (restoredState.getData(), (int) restoredState.getSize()); };
    constexpr int program = 3;
    const auto chooseProgram = [&] (juce::AudioPluginInstance& p) { p.setCurrentProgram (program); };

    using Step = std::function<void (juce::AudioPluginInstance&)>;
    struct Case { const char* what; std::vector<Step> steps; bool endsRestored, needsBlocks; };
    const Case cases[] = {
        { "values set, then a restore", { setValues, restore }, true, false },
        { "a restore, values set, a restore", { restore, setValues, restore }, true, false },
        { "values set and run, then a restore", { setValues, processABlock, restore }, true, true },
        { "a program, values set, a restore", { chooseProgram, setValues, restore }, true, false },
        { "values set, then a program", { setValues, chooseProgram }, false, false },
        { "a restore, values set, a program", { restore, setValues, chooseProgram }, false, false },
    };

    for (const bool prepared : { true, false })
        for (const auto& c : cases)
        {
            if (c.needsBlocks && ! prepared)
                continue;
            SCOPED_TRACE (juce::String (c.what) + (prepared ? ", prepared" : ", not prepared"));
            auto p = load (prepared);
            ASSERT_NE (p, nullptr);
            ASSERT_GT (p->getNumPrograms(), program);

            for (const auto& step : c.steps)
                step (*p);

            // What the last step put in place, read from the restored state or the program's table.
            Values expected = restored;
            if (! c.endsRestored)
            {
                const auto name = p->getProgramName (program);
                const auto preset = std::find_if (factoryPresets.begin(), factoryPresets.end(),
                                                   [&] (const FactoryPreset& f) { return name == f.name; });
                ASSERT_NE (preset, factoryPresets.end()) << name;
                expected.assign (preset->values.begin(), preset->values.end());
            }

            // At once, as a validator reads it, and after the blocks that follow.
            expectSame (hostValues (*p), expected, "the host, at once");
            expectSame (pluginValues (*p), expected, "the plug-in, at once");
            if (prepared)
            {
                processABlock (*p);
                processABlock (*p);
                expectSame (hostValues (*p), expected, "the host, after blocks");
                expectSame (pluginValues (*p), expected, "the plug-in, after blocks");
            }
        }
}

// Values the host sets after a restore still reach the plug-in: the restore drops only what came
// before it.
TEST_F (HostedLv2, valuesSetAfterARestoreReachThePlugin)
{
    auto p = load (true);
    ASSERT_NE (p, nullptr);
    juce::MemoryBlock state;
    p->getStateInformation (state);
    p->setStateInformation (state.getData(), (int) state.getSize());

    Values set;
    for (size_t i = 0; i < params::count; ++i)
    {
        set.push_back (i < params::firstLevel ? -3.0f : i < params::firstChoice ? 11.0f * (float) i : 2.0f);
        setPlain (*p, i, set.back());
    }
    processABlock (*p);
    expectSame (hostValues (*p), set, "the host");
    expectSame (pluginValues (*p), set, "the plug-in");
}


// A state saved while the host holds values it has not sent yet holds those values: the values
// the host shows are the ones a restore of that state brings back.
TEST_F (HostedLv2, aStateSavedHoldsTheValuesTheHostShows)
{
    for (const bool prepared : { true, false })
    {
        SCOPED_TRACE (prepared ? "prepared" : "not prepared");
        auto p = load (prepared);
        ASSERT_NE (p, nullptr);
        Values set;
        for (size_t i = 0; i < params::count; ++i)
        {
            set.push_back (i < params::firstLevel ? -9.5f : i < params::firstChoice ? 7.0f * (float) i : 3.0f);
            setPlain (*p, i, set.back());
        }
        juce::MemoryBlock saved;
        p->getStateInformation (saved);
        expectSame (hostValues (*p), set, "the host");
        expectSame (pluginValues (*p), set, "the plug-in");

        auto other = load (prepared);
        ASSERT_NE (other, nullptr);
        other->setStateInformation (saved.getData(), (int) saved.getSize());
        expectSame (hostValues (*other), set, "the host it was restored in");
    }
}
