// One saved state, every format: a state the CLAP saved loads into the VST3 and the LV2 (each
// through JUCE's host for it) as the same fourteen values, and theirs into the CLAP. (The
// renderer reads states as the plug-in does: the CLAP host test checks that reading.)

#include "clap/ClapHost.h"
#include "support/Lv2Bundle.h"
#include "support/SavedState.h"
#include "support/Vst3Bundle.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    // Each parameter's name, range in its own units and a value away from its default.
    struct Setting { const char* name; double minimum, maximum, value; };
    // The name is the only key that ties a row to a parameter, whatever the format. A row whose
    // name no parameter bears goes missing from the values read and fails the size check in
    // expectSame. Each value must lie within its row's range.
    const Setting settings[] = {
        { "Input", -40, 12, -7.5 }, { "Master", -60, 12, 4.2 }, { "Bloom Level", 0, 100, 12.5 },
        { "Drone Level", 0, 100, 88.0 }, { "Glitch Level", 0, 100, 3.1 }, { "Pitch Evo Level", 0, 100, 47.0 },
        { "Ghost Level", 0, 100, 99.9 }, { "Bloom Mode", 0, 4, 4 }, { "Voice Texture", 0, 4, 2 },
        { "Drone Mode", 0, 4, 3 }, { "Glitch Mode", 0, 4, 1 }, { "Pitch Evo Mode", 0, 4, 2 },
        { "Pitch Pattern", 0, 5, 5 }, { "Ghost Mode", 0, 5, 3 },
    };

    // Maps a plain value linearly onto 0 to 1, the scale on which the formats are compared: Input
    // at -7.5 in -40 to 12 gives 32.5 / 52 = 0.625. The two ends of a range must differ, since
    // their distance is the divisor.
    double normalised (const Setting& s, double plain) { return (plain - s.minimum) / (s.maximum - s.minimum); }

    using Values = std::map<std::string, double>;   // name → normalised value

    // JUCE already reports a parameter's value on the 0 to 1 scale, so it is stored as it comes.
    // Parameters whose names are not in the table are passed over, so extra ones do not upset the
    // count.
    Values valuesOf (juce::AudioPluginInstance& p)
    {
        Values v;
        for (auto* param : p.getParameters())
            for (const auto& s : settings)
                if (param->getName (64) == s.name)
                    v[s.name] = param->getValue();
        return v;
    }

    // The CLAP side gives plain values, so each is normalised here with the range of its table
    // row, not the range the plug-in reports in info.
    Values valuesOf (ClapInstance& clap)
    {
        Values v;
        const auto* params = clap.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        for (uint32_t i = 0; i < params->count (clap.plugin); ++i)
        {
            clap_param_info info {};
            params->get_info (clap.plugin, i, &info);
            for (const auto& s : settings)
                if (std::string (info.name) == s.name)
                    v[s.name] = normalised (s, clap.value (info.id));
        }
        return v;
    }

    Values expectedValues()
    {
        Values v;
        for (const auto& s : settings)
            v[s.name] = normalised (s, s.value);
        return v;
    }

    void expectSame (const Values& got, const Values& want)
    {
        // The keys on both sides come from the table, so equal sizes mean that at() finds every
        // name. On a mismatch the assertion leaves this helper only, and the calling test runs on.
        ASSERT_EQ (got.size(), want.size());
        for (const auto& [name, value] : want)
            EXPECT_NEAR (got.at (name), value, 1e-5) << name;
    }

    struct FormatsShareState : ::testing::Test
    {
        ClapBundle clap { clapBundlePath() };
        Vst3Bundle vst3;
        juce::AudioPluginFormatManager lv2Formats;
        juce::OwnedArray<juce::PluginDescription> lv2Types;

        void SetUp() override
        {
            ASSERT_TRUE (clap.loaded()) << clap.error();
            ASSERT_TRUE (vst3.found());
            findBuiltLv2 (lv2Formats, lv2Types);
            // load() takes entry 0 without looking further, so there must be exactly one.
            ASSERT_EQ (lv2Types.size(), 1);
        }

        std::unique_ptr<juce::AudioPluginInstance> load (const char* format)
        {
            juce::String error;
            std::unique_ptr<juce::AudioPluginInstance> p;
            // Any name other than "VST3" selects the LV2.
            if (juce::String (format) == "VST3")
                p = vst3.load (48000, 256, error);
            else if ((p = lv2Formats.createPluginInstance (*lv2Types[0], 48000, 256, error)) != nullptr)
                p->prepareToPlay (48000, 256);
            // A fatal assertion cannot be used in a function that returns a value, so a failed
            // load is recorded here and each caller must still check for null.
            EXPECT_NE (p, nullptr) << error;
            return p;
        }

        // A state as the host saves it, after a block (a VST3 hears of parameter changes there).
        static juce::MemoryBlock save (juce::AudioPluginInstance& p)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            return saved;
        }

        std::unique_ptr<ClapInstance> clapWithSettings()
        {
            auto instance = std::make_unique<ClapInstance> (clap, clapPluginId);
            std::vector<ParamChange> changes;
            const auto* params = instance->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
            for (uint32_t i = 0; i < params->count (instance->plugin); ++i)
            {
                clap_param_info info {};
                params->get_info (instance->plugin, i, &info);
                for (const auto& s : settings)
                    if (std::string (info.name) == s.name)
                        changes.push_back ({ 0, info.id, s.value });
            }
            instance->flush (changes);
            return instance;
        }
    };
}

TEST_F (FormatsShareState, aClapStateLoadsIntoTheVst3AndTheLv2)
{
    auto source = clapWithSettings();
    // Checked before saving, so that a setting that never took hold is not mistaken for a state
    // that failed to load.
    expectSame (valuesOf (*source), expectedValues());
    const auto bytes = source->saveState();
    ASSERT_FALSE (bytes.empty());
    const juce::MemoryBlock clapState (bytes.data(), bytes.size());

    for (const auto* format : { "VST3", "LV2" })
    {
        SCOPED_TRACE (format);
        auto p = load (format);
        ASSERT_NE (p, nullptr);
        const SavedState own (save (*p));   // the host's own form, to carry the CLAP's state
        ASSERT_TRUE (own.found());
        const auto wrapped = own.wrap (clapState);
        p->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        // Called for the block it runs, which lets the restored values arrive before they are
        // read; the bytes it returns are dropped.
        save (*p);
        expectSame (valuesOf (*p), expectedValues());
    }
}

TEST_F (FormatsShareState, aVst3OrLv2StateLoadsIntoTheClap)
{
    for (const auto* format : { "VST3", "LV2" })
    {
        SCOPED_TRACE (format);
        auto p = load (format);
        ASSERT_NE (p, nullptr);
        for (auto* param : p->getParameters())
            for (const auto& s : settings)
                if (param->getName (64) == s.name)
                    param->setValueNotifyingHost ((float) normalised (s, s.value));
        const SavedState saved (save (*p));
        ASSERT_TRUE (saved.found());
        expectSame (valuesOf (*p), expectedValues());

        // A new instance has been given none of the table's values, so a match below has to come
        // from the loaded state.
        ClapInstance target (clap, clapPluginId);
        const auto& own = saved.pluginBytes();   // the VST3's carries JUCE's private section after it
        const auto* data = static_cast<const uint8_t*> (own.getData());
        EXPECT_TRUE (target.loadState (std::vector<uint8_t> (data, data + own.getSize())));
        expectSame (valuesOf (target), expectedValues());
    }
}
