// The LV2 bundle as a host meets it through lilv: what its description says (the values behind
// each choice's label, units, maintainer, version), what the instance tells the host about its
// parameters, and what activating it does.

#include "Lv2Host.h"
#include "support/ChoiceLabels.h"
#include "support/SungVowel.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/units/units.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

namespace
{
    const std::string plugin = HALVORINE_LV2_URI;
    std::string parameter (const std::string& id) { return plugin + ":" + id; }

    constexpr const char* rdfs = "http://www.w3.org/2000/01/rdf-schema#";
    constexpr const char* rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

    const auto& choices = choiceLabels;

    // Every parameter at its default, in its own units.
    const std::map<std::string, float> defaults {
        { "input", 0.0f }, { "master", 0.0f },
        { "bloom_level", 60.0f }, { "drone_level", 50.0f }, { "glitch_level", 60.0f },
        { "evo_level", 30.0f }, { "ghost_level", 80.0f },
        { "bloom_mode", 0.0f }, { "bloom_texture", 0.0f }, { "drone_mode", 0.0f }, { "glitch_mode", 0.0f },
        { "evo_mode", 0.0f }, { "evo_pattern", 0.0f }, { "ghost_mode", 0.0f },
    };

    // A choice's scale points as the description gives them: label → value.
    std::map<std::string, float> scalePoints (const std::string& id)
    {
        auto& w = Lv2World::get();
        std::map<std::string, float> result;
        LilvNode* subject = lilv_new_uri (w.world(), parameter (id).c_str());
        LilvNode* scalePoint = lilv_new_uri (w.world(), LV2_CORE__scalePoint);
        LilvNode* label = lilv_new_uri (w.world(), (std::string (rdfs) + "label").c_str());
        LilvNode* value = lilv_new_uri (w.world(), (std::string (rdf) + "value").c_str());
        LilvNodes* points = lilv_world_find_nodes (w.world(), subject, scalePoint, nullptr);
        LILV_FOREACH (nodes, i, points)
        {
            const LilvNode* point = lilv_nodes_get (points, i);
            LilvNode* l = lilv_world_get (w.world(), point, label, nullptr);
            LilvNode* v = lilv_world_get (w.world(), point, value, nullptr);
            if (l != nullptr && v != nullptr)
                result[lilv_node_as_string (l)] = lilv_node_as_float (v);
            lilv_node_free (l);
            lilv_node_free (v);
        }
        for (auto* node : { subject, scalePoint, label, value })
            lilv_node_free (node);
        lilv_nodes_free (points);
        return result;
    }

    float number (const std::vector<std::string>& found)
    {
        return found.size() == 1 ? std::stof (found[0]) : NAN;
    }

    double rms (const std::vector<float>& x, size_t from, size_t to)
    {
        double sum = 0;
        for (size_t i = from; i < to; ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / (double) (to - from));
    }

    std::vector<float> voice (double rate, double seconds)
    {
        auto sung = SungVowel::phrase (rate);
        std::vector<float> x ((size_t) (rate * seconds));
        for (auto& s : x)
            s = (float) sung.next();
        return x;
    }
}

TEST (Lv2Description, choicesCarryTheirIndexBehindEachLabel)
{
    ASSERT_NE (Lv2World::get().plugin(), nullptr);
    for (const auto& choice : choices)
    {
        SCOPED_TRACE (choice.id);
        const auto points = scalePoints (choice.id);
        ASSERT_EQ (points.size(), choice.labels.size());
        for (size_t i = 0; i < choice.labels.size(); ++i)
        {
            ASSERT_EQ (points.count (choice.labels[i]), 1u) << choice.labels[i];
            EXPECT_EQ (points.at (choice.labels[i]), (float) i) << choice.labels[i];
        }
        auto& w = Lv2World::get();
        EXPECT_EQ (number (w.find (parameter (choice.id), LV2_CORE__minimum)), 0.0f);
        EXPECT_EQ (number (w.find (parameter (choice.id), LV2_CORE__maximum)), (float) (choice.labels.size() - 1));
    }
}

TEST (Lv2Description, decibelParametersSayDecibels)
{
    auto& w = Lv2World::get();
    for (const auto& [id, value] : defaults)
    {
        SCOPED_TRACE (id);
        const auto units = w.find (parameter (id), LV2_UNITS__unit);
        if (id == "input" || id == "master")
            EXPECT_EQ (units, std::vector<std::string> { LV2_UNITS__db });
        else
            EXPECT_TRUE (units.empty());
        EXPECT_EQ (number (w.find (parameter (id), LV2_CORE__default)), value);
    }
}

TEST (Lv2Description, namesNoEmptyMailboxAndDeclaresItsVersionInTheManifest)
{
    auto& w = Lv2World::get();
    const auto maintainers = w.find (plugin, "http://usefulinc.com/ns/doap#maintainer");
    ASSERT_EQ (maintainers.size(), 1u);
    LilvNodes* boxes = nullptr;
    {
        // The maintainer is a blank node: asked through the plug-in.
        LilvNode* maintainer = lilv_new_uri (w.world(), "http://usefulinc.com/ns/doap#maintainer");
        LilvNode* mbox = lilv_new_uri (w.world(), "http://xmlns.com/foaf/0.1/mbox");
        LilvNodes* people = lilv_plugin_get_value (w.plugin(), maintainer);
        ASSERT_NE (people, nullptr);
        boxes = lilv_world_find_nodes (w.world(), lilv_nodes_get_first (people), mbox, nullptr);
        EXPECT_EQ (lilv_nodes_size (boxes), 0u);
        lilv_nodes_free (people);
        lilv_node_free (mbox);
        lilv_node_free (maintainer);
    }
    lilv_nodes_free (boxes);

    // Hosts compare versions from the manifests alone, before loading any description.
    LilvWorld* manifests = lilv_world_new();
    LilvNode* bundle = lilv_new_file_uri (manifests, nullptr, HALVORINE_LV2_BUNDLE "/");
    lilv_world_load_bundle (manifests, bundle);
    LilvNode* subject = lilv_new_uri (manifests, plugin.c_str());
    const auto versionPart = [&] (const char* predicate)
    {
        LilvNode* p = lilv_new_uri (manifests, predicate);
        LilvNode* v = lilv_world_get (manifests, subject, p, nullptr);
        const int part = v != nullptr ? lilv_node_as_int (v) : -1;
        lilv_node_free (v);
        lilv_node_free (p);
        return part;
    };
    int major = 0, minor = 0, micro = 0;
    char dot;
    std::istringstream (HALVORINE_VERSION) >> major >> dot >> minor >> dot >> micro;
    EXPECT_EQ (versionPart (LV2_CORE__minorVersion), minor);
    EXPECT_EQ (versionPart (LV2_CORE__microVersion), micro);
    lilv_node_free (subject);
    lilv_node_free (bundle);
    lilv_world_free (manifests);
}

TEST (Lv2Instance, tellsTheHostEveryValueFromTheStartAndWhenAsked)
{
    Lv2Instance p;
    ASSERT_TRUE (p.valid());
    p.activate();
    const std::vector<float> silence (256, 0.0f);

    p.run (silence);
    EXPECT_EQ (p.announced, defaults);

    p.announced.clear();
    p.run (silence);
    EXPECT_TRUE (p.announced.empty()) << "values go out once, not every block";

    // A host sets choices by their labels' values and levels in their own units; asked, the
    // plug-in answers with what it now holds.
    p.setParameter ("drone_mode", 2.0f);   // Overtones
    p.setParameter ("ghost_mode", 5.0f);   // Stutter Glitch
    p.setParameter ("master", -6.0f);
    p.run (silence);
    p.announced.clear();
    p.requestProperties();
    p.run (silence);
    auto expected = defaults;
    expected["drone_mode"] = 2.0f;
    expected["ghost_mode"] = 5.0f;
    expected["master"] = -6.0f;
    EXPECT_EQ (p.announced, expected);
}

// Activation resets all internal state: after a voice, deactivating and activating leaves an
// instance that sounds as a fresh one. Without the reset, the drone and Pitch Evo would sound on
// through the silence (they never fall silent by themselves).
TEST (Lv2Instance, activatingAgainSoundsAsAFreshInstance)
{
    constexpr double rate = 48000.0;
    const auto sung = voice (rate, 3.0);
    const std::vector<float> silence ((size_t) (2 * rate), 0.0f);

    Lv2Instance fresh (rate);
    fresh.activate();
    const auto freshOut = fresh.run (silence);

    Lv2Instance reactivated (rate);
    reactivated.activate();
    reactivated.run (sung);
    reactivated.deactivate();
    reactivated.activate();
    const auto reactivatedOut = reactivated.run (silence);

    Lv2Instance kept (rate);
    kept.activate();
    kept.run (sung);
    const auto keptOut = kept.run (silence);

    // Pitch Evo draws its notes at random (seeded per instance), so after its first note the
    // two fresh-sounding instances are compared by level, half a second at a time; before it,
    // sample for sample.
    const auto dB = [] (double x) { return 20.0 * std::log10 (std::max (x, 1e-12)); };
    const size_t half = (size_t) (rate / 2);
    EXPECT_TRUE (std::equal (freshOut.begin(), freshOut.begin() + (std::ptrdiff_t) half, reactivatedOut.begin()));
    for (size_t from = 0; from < silence.size(); from += half)
    {
        SCOPED_TRACE (from);
        const auto expected = dB (rms (freshOut, from, from + half));
        EXPECT_NEAR (dB (rms (reactivatedOut, from, from + half)), expected, 1.0);
        if (from < 2 * half)
        {
            EXPECT_GT (dB (rms (keptOut, from, from + half)), expected + 20.0) << "the voice leaves a sound behind";
        }
    }

    // Activating an instance that has not run since it was prepared leaves it as it is, and the
    // parameters keep their values through a reset.
    reactivated.setParameter ("drone_level", 25.0f);
    reactivated.run (std::vector<float> (64, 0.0f));
    reactivated.deactivate();
    reactivated.activate();
    reactivated.announced.clear();
    reactivated.requestProperties();
    reactivated.run (std::vector<float> (64, 0.0f));
    EXPECT_EQ (reactivated.announced.at ("drone_level"), 25.0f);
}

// A host frees an instance whenever it likes, also while the plug-in's message thread is copying
// the parameter values into the saved-state tree (every 20 ms while they change). Freed under that
// callback, the tree was read after it had gone: a crash at unloading, seldom and under load. Each
// instance here is freed with its values changing, at a different moment of the callback's period;
// a regression shows as an occasional crash of this test, not every run.
TEST (Lv2Instance, isFreedSafelyWhileItsValuesAreBeingCopied)
{
    const std::vector<float> block (64, 0.0f);
    for (int cycle = 0; cycle < 24; ++cycle)
    {
        Lv2Instance p (48000.0, 64);
        ASSERT_TRUE (p.valid());
        p.activate();
        // The tree's timer first runs after 100 ms, then every 20 ms while values change.
        const auto freeAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (100 + (cycle * 7) % 40);
        for (int k = 0; std::chrono::steady_clock::now() < freeAt; ++k)
        {
            for (const auto& [id, value] : defaults)
                p.setParameter (id, (k % 2 == 0) ? value : 1.0f);
            p.run (block);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }
}

// The presets a host finds in the bundle, loaded by name as a host restores one: the plug-in
// takes all fourteen values and tells the host.
TEST (Lv2Presets, aHostFindsTheFactoryPresetsByNameAndLoadsThem)
{
    const auto presets = Lv2World::get().presets();
    ASSERT_EQ (presets.size(), 10u);
    ASSERT_EQ (presets.count ("Default"), 1u);
    ASSERT_EQ (presets.count ("Glass Choir"), 1u);

    Lv2Instance p;
    p.activate();
    const std::vector<float> silence (64, 0.0f);
    p.run (silence);

    ASSERT_TRUE (p.loadPreset (presets.at ("Glass Choir")));
    p.announced.clear();
    p.run (silence);
    EXPECT_EQ (p.announced.at ("drone_mode"), 2.0f);    // Overtones
    EXPECT_EQ (p.announced.at ("bloom_mode"), 4.0f);    // Glass
    EXPECT_EQ (p.announced.at ("ghost_mode"), 1.0f);    // Short Shimmer
    EXPECT_EQ (p.announced.at ("master"), -1.0f);

    ASSERT_TRUE (p.loadPreset (presets.at ("Default")));
    p.announced.clear();
    p.requestProperties();
    p.run (silence);
    EXPECT_EQ (p.announced, defaults);
}
