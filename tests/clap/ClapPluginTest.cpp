// The built .clap in the project's own CLAP host (no JUCE): what a CLAP host sees of it, its
// presets, its state, its sound against halvorine-render's, and hosts that call it out of order.

#include "ClapHost.h"
#include "support/ChoiceLabels.h"
#include "support/SungVowel.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

namespace
{
    // Every parameter as the other formats show it: its id, name, range in its own units,
    // default, whether it is a choice, and a value with its text.
    struct Expected
    {
        // The key the tests use for a parameter, also the spelling the renderer and the state tool
        // take and print. The CLAP side has numeric ids of its own, so `ids` joins the two by way
        // of `name`, which must therefore match the plug-in's own name to the letter.
        const char* id;
        const char* name;
        double minimum, maximum, defaultValue;
        bool choice;
        // A value whose printed text is exact, because the parameter test goes both ways: 42.5
        // must print as "42.5", and "42.5" must read back as 42.5 within 1e-4. For a choice it is
        // the index, so 4 stands for "Glass" in Bloom Mode.
        double probe;
        const char* text;
    };
    // The order of the rows matters: the parameter test compares row i with the plug-in's
    // parameter at index i. A new parameter needs its row at the same position the plug-in gives
    // it, or the rows after it fail too.
    const Expected expected[] = {
        { "input", "Input", -40, 12, 0, false, -6, "-6.0 dB" },
        { "master", "Master", -60, 12, 0, false, 3.5, "3.5 dB" },
        { "bloom_level", "Bloom Level", 0, 100, 60, false, 42.5, "42.5" },
        { "drone_level", "Drone Level", 0, 100, 50, false, 0, "0.0" },
        { "glitch_level", "Glitch Level", 0, 100, 60, false, 100, "100.0" },
        { "evo_level", "Pitch Evo Level", 0, 100, 30, false, 12.3, "12.3" },
        { "ghost_level", "Ghost Level", 0, 100, 80, false, 80, "80.0" },
        { "bloom_mode", "Bloom Mode", 0, 4, 0, true, 4, "Glass" },
        { "bloom_texture", "Voice Texture", 0, 4, 0, true, 2, "Ring Smash" },
        { "drone_mode", "Drone Mode", 0, 4, 0, true, 1, "Cluster" },
        { "glitch_mode", "Glitch Mode", 0, 4, 0, true, 3, "Frozen" },
        { "evo_mode", "Pitch Evo Mode", 0, 4, 0, true, 4, "Slow Drift" },
        { "evo_pattern", "Pitch Pattern", 0, 5, 0, true, 5, "Mirror" },
        { "ghost_mode", "Ghost Mode", 0, 5, 0, true, 2, "Rhythmic Pulse" },
    };
    constexpr size_t parameterCount = std::size (expected);

    // Compared as a whole with what the preset provider announces, so the order counts as well as
    // the names. Its size is also the number of lines expected from the renderer's listing.
    const std::vector<std::string> presetNames { "Default", "Cathedral", "Glass Choir", "Broken Radio", "Deep Space",
                                                 "Robot Chorus", "Tremolo Bells", "Frozen Breath", "Chaos Engine", "Whisper Pad" };

    // A command's standard output.
    std::string run (const std::string& command)
    {
        std::string out;
        // When the command can't be started the result is an empty string, and its exit status is
        // not reported. Callers notice a failure by counting what they parsed from the output.
        if (FILE* pipe = popen (command.c_str(), "r"))
        {
            char buffer[4096];
            // fread puts no terminator after the bytes, so the count goes to append along with the
            // buffer. A count of 0, at the end of the output, ends the loop.
            while (size_t n = std::fread (buffer, 1, sizeof buffer, pipe))
                out.append (buffer, n);
            pclose (pipe);
        }
        return out;
    }

    // "id value" pairs, one a line or space separated after a name and a colon.
    std::map<std::string, double> valuesIn (const std::string& text)
    {
        // Takes two spellings. "input=3.5" is one word, split at the '=' into "input" and 3.5;
        // "input 3.5" is two words, the second read as the value of the first. A later pair with
        // the same id replaces the earlier one, and std::stod throws on a value that isn't a
        // number.
        std::map<std::string, double> values;
        std::istringstream in (text);
        std::string word;
        while (in >> word)
        {
            const auto equals = word.find ('=');
            if (equals != std::string::npos)
                values[word.substr (0, equals)] = std::stod (word.substr (equals + 1));
            else if (std::string value; word.back() != ':' && in >> value)
            {
                // Reached for a word with no '=' that doesn't end in a colon. The colon is tested
                // before the next word is read, so a heading such as "Cathedral:" is passed over
                // without swallowing the id that follows it.
                values[word] = std::stod (value);
            }
        }
        return values;
    }

    std::string scratchFolder()
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files. Within one process the path is the same at each call, so a test that
        // removes the folder must be done with everything in it.
        auto folder = std::filesystem::temp_directory_path() / ("halvorine-clap-" + std::to_string (getpid()));
        std::filesystem::create_directories (folder);
        return folder.string();
    }

    struct ClapPlugin : ::testing::Test
    {
        // Declared before `instance` on purpose: members are destroyed in reverse order, so the
        // instance goes while the library its code lives in is still loaded.
        ClapBundle bundle { clapBundlePath() };
        std::unique_ptr<ClapInstance> instance;
        // Filled from the fixture's first instance and then used with the others too, which relies
        // on a parameter having the same CLAP id in each instance of the plug-in.
        std::map<std::string, clap_id> ids;   // parameter id → CLAP id, found by name
        // A test that breaks CLAP's rules on purpose sets this, so that TearDown doesn't count the
        // plug-in's complaints as failures.
        bool misbehaviourExpected = false;

        // A failed ASSERT here ends the set-up and googletest skips the test's body, so the bodies
        // can use `bundle` and `instance` without checking them again.
        void SetUp() override
        {
            ASSERT_TRUE (bundle.loaded()) << clapBundlePath() << ": " << bundle.error();
            instance = make();
            ASSERT_NE (instance, nullptr);
            const auto* params = instance->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
            ASSERT_NE (params, nullptr);
            for (uint32_t i = 0; i < params->count (instance->plugin); ++i)
            {
                clap_param_info info {};
                ASSERT_TRUE (params->get_info (instance->plugin, i, &info));
                // A parameter whose name isn't in the table gets no entry, and nothing fails at
                // this point. A missing id shows later, when `ids.at` throws in the test that asks
                // for it.
                for (const auto& e : expected)
                    if (std::strcmp (info.name, e.name) == 0)
                        ids[e.id] = info.id;
            }
        }

        // Runs even when SetUp stopped early, hence the null check. It looks at the fixture's own
        // instance; a test that makes others with make() has to check their logs itself.
        void TearDown() override
        {
            // Every call came on its own thread, in an order CLAP's headers allow.
            if (instance != nullptr && ! misbehaviourExpected)
                for (const auto& line : instance->misbehaviour())
                    ADD_FAILURE() << "the plug-in logged: " << line;
        }

        std::unique_ptr<ClapInstance> make()
        {
            // An instance whose plug-in could not be made or initialised is dropped here and null
            // returned, so callers have one thing to test.
            auto made = std::make_unique<ClapInstance> (bundle, clapPluginId);
            return made->plugin != nullptr ? std::move (made) : nullptr;
        }

        std::map<std::string, double> values (ClapInstance& i)
        {
            std::map<std::string, double> v;
            for (const auto& [id, clapId] : ids)
                v[id] = i.value (clapId);
            return v;
        }

        std::vector<ParamChange> changes (const std::map<std::string, double>& settings, uint32_t time = 0)
        {
            // The changes come out in the map's order, alphabetical by id, and share one time, so
            // the list is already sorted by time as CLAP wants its events. An id the plug-in
            // doesn't have makes `ids.at` throw.
            std::vector<ParamChange> c;
            for (const auto& [id, value] : settings)
                c.push_back ({ time, ids.at (id), value });
            return c;
        }
    };

    // Settings away from the defaults in every kind of parameter.
    const std::map<std::string, double> settings {
        { "input", 3.5 }, { "master", -4.0 }, { "drone_level", 72.5 }, { "ghost_level", 55.0 }, { "evo_level", 64.0 },
        { "bloom_mode", 3 }, { "bloom_texture", 1 }, { "drone_mode", 2 }, { "glitch_mode", 3 },
        { "evo_mode", 1 }, { "evo_pattern", 1 }, { "ghost_mode", 4 },
    };

    // The same, with Pitch Evo silent: its first chords come from a generator each instance
    // seeds at random (the renderer seeds it with 1), so only without it can two instances
    // sound the same to the bit.
    std::map<std::string, double> heardSettings()
    {
        // Works on a copy, since the state tests need `settings` with its evo_level of 64 as it
        // stands. The 0 is written over that entry rather than left out, because a missing entry
        // would leave the parameter at its default of 30.
        auto s = settings;
        s["evo_level"] = 0.0;
        return s;
    }
}

TEST_F (ClapPlugin, isDescribedAsAStereoAudioEffect)
{
    const auto* factory = bundle.pluginFactory();
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    const auto* d = factory->get_plugin_descriptor (factory, 0);
    EXPECT_STREQ (d->id, clapPluginId);
    EXPECT_STREQ (d->name, "Halvorine");
    EXPECT_STREQ (d->vendor, "Halvorine Project");
    EXPECT_STREQ (d->version, HALVORINE_VERSION);
    std::vector<std::string> features;
    // CLAP ends the feature list with a null pointer and gives no count. The comparison below
    // takes the order into account as well.
    for (auto* f = d->features; *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_STEREO }));
}

TEST_F (ClapPlugin, showsEveryParameterAsTheOtherFormatsDo)
{
    const auto* params = instance->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    ASSERT_EQ (params->count (instance->plugin), parameterCount);
    for (uint32_t i = 0; i < parameterCount; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        clap_param_info info {};
        ASSERT_TRUE (params->get_info (instance->plugin, i, &info));
        EXPECT_STREQ (info.name, e.name);   // in the order of the other formats
        // The ends of the range must be exact, while defaults and current values get a tolerance
        // of 1e-5.
        EXPECT_EQ (info.min_value, e.minimum);
        EXPECT_EQ (info.max_value, e.maximum);
        EXPECT_NEAR (info.default_value, e.defaultValue, 1e-5);
        EXPECT_NEAR (instance->value (info.id), e.defaultValue, 1e-5);
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        // The mask leaves either 0 or the flag's own bit, so it is turned into a bool before it is
        // compared with `choice`.
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, e.choice);
        EXPECT_FALSE (info.flags & (CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_BYPASS));

        EXPECT_EQ (instance->text (info.id, e.probe), e.text);
        // Starts at a value that no row uses as its probe, so a text_to_value that returns true
        // without writing a result still fails the comparison below. The text goes in with its
        // unit: "-6.0 dB" has to come back as -6.
        double back = -1;
        ASSERT_TRUE (params->text_to_value (instance->plugin, info.id, e.text, &back));
        EXPECT_NEAR (back, e.probe, 1e-4);
    }
}

TEST_F (ClapPlugin, namesEveryChoiceByItsLabel)
{
    // Covers the choices between the one probe per parameter in the table above: the index itself
    // is the parameter's value, so label 2 is asked for as 2.0. An id in the label list that the
    // plug-in lacks makes `ids.at` throw.
    for (const auto& [id, labels] : choiceLabels)
        for (size_t index = 0; index < labels.size(); ++index)
            EXPECT_EQ (instance->text (ids.at (id), (double) index), labels[index]) << id;
}

TEST_F (ClapPlugin, hasOneStereoPortEachWayNoNotePortsAndNoLatency)
{
    const auto* ports = instance->extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    for (bool input : { true, false })
    {
        ASSERT_EQ (ports->count (instance->plugin, input), 1u);
        clap_audio_port_info info {};
        ASSERT_TRUE (ports->get (instance->plugin, 0, input, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_TRUE (info.flags & CLAP_AUDIO_PORT_IS_MAIN);
    }
    // The plug-in may leave this extension out altogether. If it has it, both directions must
    // report no ports.
    if (const auto* notes = instance->extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS))
    {
        for (bool input : { true, false })
            EXPECT_EQ (notes->count (instance->plugin, input), 0u);
    }

    // Latency is asked for after activation, as CLAP's header requires; the sample rate is known
    // by then.
    ASSERT_TRUE (instance->activate (48000, 512));
    const auto* latency = instance->extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);
    EXPECT_EQ (latency->get (instance->plugin), 0u);
}

// The Drone and Pitch Evo sound on after the voice stops: a host must never suspend the plug-in
// after a silent input, so the tail is CLAP's infinite one at every rate. (Asked before
// activation, when no rate is known, it is infinite too, but a host must not ask then.)
TEST_F (ClapPlugin, reportsAnInfiniteTail)
{
    const auto* tail = instance->extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);
    ASSERT_NE (tail, nullptr);
    for (double rate : { 44100.0, 48000.0, 192000.0 })
    {
        ASSERT_TRUE (instance->activate (rate, 512));
        // CLAP reads a tail of INT32_MAX or more as infinite. The test asks for exactly that
        // number, which in samples doesn't depend on the rate.
        EXPECT_EQ (tail->get (instance->plugin), (uint32_t) INT32_MAX) << rate;
        // A plug-in must be inactive before it can be activated again, here at the next rate.
        instance->deactivate();
    }
}

TEST_F (ClapPlugin, findsAndLoadsEveryFactoryPreset)
{
    const auto* discovery = static_cast<const clap_preset_discovery_factory_t*> (bundle.factory (CLAP_PRESET_DISCOVERY_FACTORY_ID));
    ASSERT_NE (discovery, nullptr);
    ASSERT_EQ (discovery->count (discovery), 1u);
    const auto* descriptor = discovery->get_descriptor (discovery, 0);

    // Collects what the plug-in declares. The callbacks below are plain C function pointers, so
    // their lambdas can't capture anything; they reach this object through `indexer_data` and
    // `receiver_data` instead.
    struct Found { std::vector<clap_preset_discovery_location_t> locations; std::vector<std::pair<std::string, std::string>> presets;
                   std::vector<std::string> pluginIds; uint32_t flags = 0; };
    Found found;
    clap_preset_discovery_indexer_t indexer {};
    indexer.clap_version = CLAP_VERSION;
    indexer.name = "test indexer";
    indexer.indexer_data = &found;
    indexer.declare_filetype = [] (const clap_preset_discovery_indexer_t*, const clap_preset_discovery_filetype_t*) { return true; };
    indexer.declare_location = [] (const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l)
    {
        // Copies the struct but not the strings it points to, which still belong to the provider.
        // The checks on the location therefore come before the provider is destroyed.
        static_cast<Found*> (i->indexer_data)->locations.push_back (*l);
        return true;
    };
    indexer.declare_soundpack = [] (const clap_preset_discovery_indexer_t*, const clap_preset_discovery_soundpack_t*) { return true; };
    indexer.get_extension = [] (const clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; };

    // The provider keeps to this indexer from here on, so `indexer` and `found` must outlive it.
    // Locations are declared during init, which is why they are counted straight after it.
    const auto* provider = discovery->create (discovery, &indexer, descriptor->id);
    ASSERT_NE (provider, nullptr);
    ASSERT_TRUE (provider->init (provider));
    ASSERT_EQ (found.locations.size(), 1u);
    EXPECT_EQ (found.locations[0].kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_EQ (found.locations[0].location, nullptr);
    EXPECT_TRUE (found.locations[0].flags & CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);

    clap_preset_discovery_metadata_receiver_t receiver {};
    receiver.receiver_data = &found;
    receiver.on_error = [] (const clap_preset_discovery_metadata_receiver_t*, int32_t, const char* m) { ADD_FAILURE() << m; };
    receiver.begin_preset = [] (const clap_preset_discovery_metadata_receiver_t* r, const char* name, const char* key)
    {
        // Stored as std::string copies, name first and load key second. They are still needed, to
        // load the presets, after the provider has been destroyed.
        static_cast<Found*> (r->receiver_data)->presets.emplace_back (name, key);
        return true;
    };
    receiver.add_plugin_id = [] (const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id)
    {
        // Joins the two parts into one string, so that a right id under another plug-in format's
        // ABI doesn't pass: the expected form is "clap:" followed by the plug-in's id.
        static_cast<Found*> (r->receiver_data)->pluginIds.push_back (std::string (id->abi) + ":" + id->id);
    };
    // Nothing is recorded here or in the other empty callbacks, but they have to be set: a
    // provider may call any function of the receiver, and a null one would crash.
    receiver.set_soundpack_id = [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {};
    // The flags of the presets are gathered with OR, so a single extra bit on one preset, such as
    // a favourite mark, makes the exact comparison below fail.
    receiver.set_flags = [] (const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags) { static_cast<Found*> (r->receiver_data)->flags |= flags; };
    receiver.add_creator = [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {};
    receiver.set_description = [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {};
    receiver.set_timestamps = [] (const clap_preset_discovery_metadata_receiver_t*, clap_timestamp, clap_timestamp) {};
    receiver.add_feature = [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {};
    receiver.add_extra_info = [] (const clap_preset_discovery_metadata_receiver_t*, const char*, const char*) {};
    // Presets inside the plug-in have no path, so the location is null here, as it was in the
    // declaration and as it will be in from_location.
    ASSERT_TRUE (provider->get_metadata (provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &receiver));
    provider->destroy (provider);

    std::vector<std::string> names;
    for (const auto& p : found.presets)
        names.push_back (p.first);
    EXPECT_EQ (names, presetNames);
    // Expects one plug-in id per preset, so ten equal strings. A preset without an id, or with
    // two, changes the length of the list.
    EXPECT_EQ (found.pluginIds, std::vector<std::string> (presetNames.size(), std::string ("clap:") + clapPluginId));
    EXPECT_EQ (found.flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);

    // Each preset loaded by its key holds the values the renderer lists for it.
    std::map<std::string, std::map<std::string, double>> listed;
    std::istringstream listing (run (std::string (HALVORINE_RENDER_PATH) + " --list-presets"));
    // The first colon parts the preset's name from its values. The name may hold spaces, as "Glass
    // Choir" does, so it is cut off here and valuesIn sees the id and value pairs alone.
    for (std::string line; std::getline (listing, line);)
        listed[line.substr (0, line.find (':'))] = valuesIn (line.substr (line.find (':') + 1));
    // Also catches a renderer that didn't run: its output is then empty and gives 0 entries
    // instead of 10.
    ASSERT_EQ (listed.size(), presetNames.size());

    const auto* load = instance->extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);
    ASSERT_NE (load, nullptr);
    // Goes backwards so that the first load, Whisper Pad, meets an instance still at its defaults,
    // and "Default" comes last, after nine others. Loaded first, "Default" could pass without the
    // load having changed anything.
    for (auto it = found.presets.rbegin(); it != found.presets.rend(); ++it)
    {
        SCOPED_TRACE (it->first);
        const int before = instance->presetsLoaded;
        ASSERT_TRUE (load->from_location (instance->plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, it->second.c_str()));
        // The plug-in may put off part of its work or its report to the main thread, so a
        // requested callback is run before the count and the values are read.
        instance->runMainThreadCallbacks();
        EXPECT_EQ (instance->presetsLoaded, before + 1);
        for (const auto& [id, value] : listed.at (it->first))
            EXPECT_NEAR (instance->value (ids.at (id)), value, 1e-4) << id;
    }

    // Two loads that must be refused: a key that doesn't exist, and a file location, which is
    // refused although its key names a real preset. Each has to report one error to the host, and
    // the values must stay as the last good load left them.
    const auto kept = values (*instance);
    EXPECT_FALSE (load->from_location (instance->plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "No Such Preset"));
    EXPECT_FALSE (load->from_location (instance->plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp/Cathedral", "Cathedral"));
    EXPECT_EQ (instance->presetErrors, 2);
    EXPECT_EQ (values (*instance), kept);
}

TEST_F (ClapPlugin, aSavedStateComesBackInAnotherInstanceAndInTheRenderersReading)
{
    instance->flush (changes (settings));
    const auto state = instance->saveState();
    ASSERT_FALSE (state.empty());

    auto other = make();
    ASSERT_TRUE (other->loadState (state));
    // The two instances must agree exactly. The loop after it compares with the values asked for,
    // since two instances that both ignored the changes would agree as well.
    EXPECT_EQ (values (*other), values (*instance));
    for (const auto& [id, value] : settings)
        EXPECT_NEAR (other->value (ids.at (id)), value, 1e-4) << id;

    // halvorine-state reads a state as the plug-in does in every format and in the renderer.
    const auto file = scratchFolder() + "/clap.state";
    {
        // Written in binary mode, because the state isn't plain text throughout. The file is
        // closed before the tool is started, so its buffer has reached the disk by the time it is
        // read.
        FILE* f = std::fopen (file.c_str(), "wb");
        std::fwrite (state.data(), 1, state.size(), f);
        std::fclose (f);
    }
    const auto read = valuesIn (run (std::string (HALVORINE_STATE_PATH) + " " + file));
    // All 14 parameters must come back, including those left at their defaults, and not just the
    // 12 in `settings`. An empty output from a tool that failed to start stops the test here.
    ASSERT_EQ (read.size(), parameterCount);
    for (const auto& [id, value] : read)
        EXPECT_NEAR (instance->value (ids.at (id)), value, 1e-4) << id;
    std::filesystem::remove_all (std::filesystem::path (file).parent_path());
}

TEST_F (ClapPlugin, aDamagedStateIsRefusedAndChangesNothing)
{
    instance->flush (changes (settings));
    const auto good = instance->saveState();
    // A fresh instance stands at the defaults while `good` holds other values, so a damaged state
    // that was applied even in part would show in the comparison with `before`.
    auto fresh = make();
    const auto before = values (*fresh);

    const auto text = [] (const std::string& s) { return std::vector<uint8_t> (s.begin(), s.end()); };
    auto otherTag = good;   // the root's tag misspelt: the first letter after the declaration's "?>"
    const auto declared = std::string (good.begin(), good.end()).find ("?>");
    ASSERT_NE (declared, std::string::npos);
    // Looks for the first '<' after the declaration and replaces the letter behind it. The length
    // stays the same and the XML is otherwise as it was, so the tag's name is the one thing left
    // to refuse it by.
    otherTag[std::string (good.begin(), good.end()).find ('<', declared) + 1] = 'Q';
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    // The damage runs from no bytes at all to a state that is right but for one letter. The "plain
    // text" case is well-formed XML without the bytes a saved state carries in front of it; "the
    // header alone" is the reverse, the first 8 bytes and no text.
    const Case cases[] = {
        { "nothing", {} },
        { "a few bytes", { 1, 2, 3 } },
        { "cut short in the text", std::vector<uint8_t> (good.begin(), good.begin() + (long) good.size() / 2) },
        { "the header alone", std::vector<uint8_t> (good.begin(), good.begin() + 8) },
        { "plain text", text ("<?xml version=\"1.0\"?><PARAMETERS/>") },
        { "another root", otherTag },
    };
    // One instance takes the cases in turn, so a refusal that left something behind would also
    // show in the next case. The good state loaded afterwards proves that the refusals didn't
    // spoil it for later loads.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (fresh->loadState (c.bytes));
        EXPECT_EQ (values (*fresh), before);
    }
    EXPECT_TRUE (fresh->loadState (good));
    EXPECT_EQ (values (*fresh), values (*instance));
}

// ---------------------------------------------------------------------------------------------
// Sound: the sung phrase through the CLAP equals halvorine-render's of the same settings.

namespace
{
    struct Stereo { std::vector<float> left, right; };

    Stereo phrase (double rate, double seconds)
    {
        auto voice = SungVowel::phrase (rate);
        Stereo s;
        // The length is cut to whole samples: 3 s at 44100 Hz gives 132300. Both channels get the
        // same samples, so the mono file written later carries the same voice as the stereo one.
        for (long i = 0; i < (long) (seconds * rate); ++i)
            s.left.push_back ((float) (0.5 * voice.next()));
        s.right = s.left;
        return s;
    }

    // Stereo, or with `mono` the left channel alone.
    void writeWav (const std::string& path, const Stereo& s, double rate, bool mono = false)
    {
        SF_INFO info {};
        info.samplerate = (int) rate;
        info.channels = mono ? 1 : 2;
        // Float samples, so the renderer reads exactly the bits the CLAP instance is given. An
        // integer format would round them and the comparison to the bit could not hold.
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open (path.c_str(), SFM_WRITE, &info);
        // ASSERT returns from the function it stands in, which must return void for that. The test
        // is marked as failed, but its body goes on after the call.
        ASSERT_NE (f, nullptr) << sf_strerror (nullptr);
        std::vector<float> frames;
        for (size_t i = 0; i < s.left.size(); ++i)
        {
            frames.push_back (s.left[i]);
            if (! mono)
                frames.push_back (s.right[i]);
        }
        // Counts frames, not samples: the vector holds left and right in turn (L0 R0 L1 R1), or
        // one sample per frame with `mono`, and the number of frames is the same in both cases.
        sf_writef_float (f, frames.data(), (sf_count_t) s.left.size());
        sf_close (f);
    }

    Stereo readWav (const std::string& path)
    {
        // libsndfile wants `info` zeroed before it opens a file for reading. A file that can't be
        // opened, or isn't stereo, gives an empty result, which the callers see as a difference in
        // length.
        SF_INFO info {};
        Stereo s;
        SNDFILE* f = sf_open (path.c_str(), SFM_READ, &info);
        if (f == nullptr || info.channels != 2)
            return s;
        std::vector<float> frames ((size_t) info.frames * 2);
        sf_readf_float (f, frames.data(), info.frames);
        sf_close (f);
        for (size_t i = 0; i < frames.size(); i += 2)
        {
            s.left.push_back (frames[i]);
            s.right.push_back (frames[i + 1]);
        }
        return s;
    }

    // Blocks of sizes that vary (1 sample to the largest) covering `length`.
    std::vector<Block> varyingBlocks (size_t length, uint32_t largest)
    {
        // Mixes sizes that are powers of two with odd ones and single samples, so block boundaries
        // fall in many different places in the signal.
        const uint32_t sizes[] = { 512, 64, 1, 333, largest, 7, 128, 1000, 2, 256 };
        std::vector<Block> blocks;
        size_t at = 0;
        for (size_t i = 0; at < length; ++i)
        {
            // Cut first to `largest`, the most the instance was activated for, then to what is
            // left. With 512 as the largest, the 1000 becomes 512; with 100 samples left, a block
            // of 333 becomes 100. `largest` must be above 0, or the loop would not advance.
            const auto n = (uint32_t) std::min<size_t> (std::min (sizes[i % std::size (sizes)], largest), length - at);
            blocks.push_back ({ n, {} });
            at += n;
        }
        return blocks;
    }

    std::string renderCommand (const std::string& in, const std::string& out, const std::map<std::string, double>& with)
    {
        std::string command = std::string (HALVORINE_RENDER_PATH) + " " + in + " " + out + " --block 512";
        // std::to_string writes six decimals, so 72.5 becomes "72.500000". The settings used here
        // have one decimal at most and lose nothing by it.
        for (const auto& [id, value] : with)
            command += " --set " + id + "=" + std::to_string (value);
        return command + " 2>/dev/null";
    }

    size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        // Compares the bytes, not the numbers: 0.0 and -0.0 count as different, and two NaNs with
        // the same bits as equal, which == would have the other way round.
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
                return i;
        // With no difference in the common part, npos means equal. If one is longer, the result is
        // where the shorter ends: lengths 100 and 120 give 100.
        return a.size() == b.size() ? std::string::npos : std::min (a.size(), b.size());
    }
}

TEST_F (ClapPlugin, rendersThePhraseBitForBitAsTheRendererDoes)
{
    const auto folder = scratchFolder();
    const auto heard = heardSettings();
    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const auto input = phrase (rate, 3.0);
        const auto in = folder + "/phrase.wav", out = folder + "/rendered.wav";
        writeWav (in, input, rate);
        const auto command = renderCommand (in, out, heard);
        ASSERT_EQ (std::system (command.c_str()), 0) << command;
        const auto rendered = readWav (out);
        // readWav gives an empty result when it fails, so this stops the test before the CLAP
        // instance is compared with nothing.
        ASSERT_EQ (rendered.left.size(), input.left.size());

        // The settings reach the instance as events before it is activated, as a host restores
        // a track's values; while it plays, blocks of varying sizes, each carrying the same
        // values again at some frame within it (a host's automation that holds still).
        auto clap = make();
        clap->flush (changes (heard));
        ASSERT_TRUE (clap->activate (rate, 1024));
        // The renderer works in blocks of 512 and this run in mixed sizes up to 1024, so equal
        // output also shows that the division into blocks doesn't change the sound.
        auto blocks = varyingBlocks (input.left.size(), 1024);
        // Every third block gets changes, at half its length: frame 256 of 512, frame 0 of a
        // single sample. Half of any length from 1 up, rounded down, lies within the block.
        for (size_t b = 0; b < blocks.size(); b += 3)
            blocks[b].changes = changes (heard, blocks[b].frames / 2);
        Stereo played;
        ASSERT_EQ (clap->process (blocks, input.left.data(), input.right.data(), played.left, played.right), CLAP_PROCESS_CONTINUE);

        EXPECT_EQ (firstDifference (played.left, rendered.left), std::string::npos);
        EXPECT_EQ (firstDifference (played.right, rendered.right), std::string::npos);
        // This instance isn't the fixture's, so TearDown won't look at its log.
        EXPECT_TRUE (clap->misbehaviour().empty());
    }
    std::filesystem::remove_all (folder);
}

// A host with a mono track chooses a configuration with a mono input: the plug-in takes it, its
// ports say so, and with a mono voice in and stereo out it sounds as the renderer does with a
// mono file (the same layout); with a mono port out too it plays (finite, and not silent).
TEST_F (ClapPlugin, offersMonoAndStereoConfigurationsAndPlaysEach)
{
    const auto* configs = instance->extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (configs, nullptr);
    struct Offered { std::string name; uint32_t in, out; };
    std::vector<Offered> offered;
    std::vector<clap_id> configIds;
    for (uint32_t i = 0; i < configs->count (instance->plugin); ++i)
    {
        clap_audio_ports_config_t c {};
        ASSERT_TRUE (configs->get (instance->plugin, i, &c));
        EXPECT_EQ (c.input_port_count, 1u);
        EXPECT_EQ (c.output_port_count, 1u);
        offered.push_back ({ c.name, c.main_input_channel_count, c.main_output_channel_count });
        // Kept in the order they were offered, which the checks below pin down: 0 is stereo, 1 is
        // mono, 2 is mono in and stereo out. select takes the configuration's id and not its
        // index.
        configIds.push_back (c.id);
    }
    ASSERT_EQ (offered.size(), 3u);
    EXPECT_EQ (offered[0].name, "Stereo");
    EXPECT_EQ (offered[1].name, "Mono");
    EXPECT_EQ (offered[2].name, "Mono in, stereo out");
    EXPECT_EQ (std::make_pair (offered[1].in, offered[1].out), std::make_pair (1u, 1u));
    EXPECT_EQ (std::make_pair (offered[2].in, offered[2].out), std::make_pair (1u, 2u));
    EXPECT_FALSE (configs->select (instance->plugin, 12345));

    const auto* ports = instance->extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    // Reads the channel count back from the port itself, to see that select really changed it, and
    // checks that the port's type agrees with the count.
    const auto channels = [&] (bool input)
    {
        clap_audio_port_info info {};
        EXPECT_TRUE (ports->get (instance->plugin, 0, input, &info));
        EXPECT_STREQ (info.port_type, info.channel_count == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO);
        return info.channel_count;
    };

    const double rate = 44100;
    const auto input = phrase (rate, 2.0);
    const auto folder = scratchFolder();
    const auto in = folder + "/mono.wav", out = folder + "/rendered.wav";
    writeWav (in, input, rate, true);
    const auto heard = heardSettings();
    ASSERT_EQ (std::system (renderCommand (in, out, heard).c_str()), 0);
    const auto rendered = readWav (out);
    std::filesystem::remove_all (folder);

    instance->flush (changes (heard));
    // Ports may change only while the plug-in is inactive, so the choice is made before activate.
    // The values flushed before it must survive the change, since the output is compared with a
    // render that used them.
    ASSERT_TRUE (configs->select (instance->plugin, configIds[2]));
    EXPECT_EQ (channels (true), 1u);
    EXPECT_EQ (channels (false), 2u);
    // Tells the test host how many channels to put in its buffers. It has to match the chosen
    // configuration before process is called; the right input can then be null, as it isn't used.
    instance->inChannels = 1;
    ASSERT_TRUE (instance->activate (rate, 512));
    EXPECT_FALSE (configs->select (instance->plugin, configIds[0])) << "while active";
    Stereo played;
    ASSERT_EQ (instance->process (varyingBlocks (input.left.size(), 512), input.left.data(), nullptr, played.left, played.right),
               CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (firstDifference (played.left, rendered.left), std::string::npos);
    EXPECT_EQ (firstDifference (played.right, rendered.right), std::string::npos);
    // Needed before the next select, which is refused while the plug-in is active, as the check
    // above shows.
    instance->deactivate();

    ASSERT_TRUE (configs->select (instance->plugin, configIds[1]));
    EXPECT_EQ (channels (true), 1u);
    EXPECT_EQ (channels (false), 1u);
    instance->outChannels = 1;
    ASSERT_TRUE (instance->activate (rate, 512));
    Stereo mono;
    ASSERT_EQ (instance->process (varyingBlocks (input.left.size(), 512), input.left.data(), nullptr, mono.left, mono.right),
               CLAP_PROCESS_CONTINUE);
    ASSERT_EQ (mono.left.size(), input.left.size());
    // With one output channel the host appends to the left output alone. Samples here would mean
    // the run had still been set up as stereo.
    EXPECT_TRUE (mono.right.empty());
    // There is no mono render to compare with, so the test asks for less: each sample finite, and
    // a peak above 0.01, which silence would not reach.
    float peak = 0;
    for (float x : mono.left)
    {
        ASSERT_TRUE (std::isfinite (x));
        peak = std::max (peak, std::abs (x));
    }
    EXPECT_GT (peak, 0.01f);
    instance->deactivate();

    misbehaviourExpected = true;   // the selection while active was the host's mistake
}

// ---------------------------------------------------------------------------------------------
// Hosts that call out of order or send what they should not: no crash, and no change of sound
// beyond what the call means.

TEST_F (ClapPlugin, survivesHostsThatCallOutOfOrder)
{
    misbehaviourExpected = true;   // the plug-in tells such a host so, in its log
    const double rate = 48000;
    const auto input = phrase (rate, 1.0);
    const auto blocks = varyingBlocks (input.left.size(), 512);

    // The sound of an instance that was only ever called in order, with `first` before its run
    // and `during` in the run's first block.
    const auto play = [&] (ClapInstance& i, const std::vector<ParamChange>& during)
    {
        // Works on a copy, because `blocks` is shared by all the runs and must stay without
        // changes for the next one. The changes go into the first block, which has 512 frames, so
        // the times used below, 0 and 3, lie within it.
        auto b = blocks;
        b[0].changes = during;
        Stereo out;
        EXPECT_EQ (i.process (b, input.left.data(), input.right.data(), out.left, out.right), CLAP_PROCESS_CONTINUE);
        return out;
    };
    const auto reference = [&] (const std::vector<ParamChange>& during)
    {
        // A new instance for each call, so nothing from an earlier case carries over into what the
        // sound is measured against.
        auto i = make();
        i->activate (rate, 512);
        return play (*i, during);
    };
    const auto drone = ids.at ("drone_level"), master = ids.at ("master"), mode = ids.at ("drone_mode");

    struct Case
    {
        const char* what;
        std::function<void (ClapInstance&)> before;   // what the careless host does first
        // `during` is what the careless host sends and `meaning` the proper change it should
        // amount to. An empty `meaning` says the events must have no effect at all.
        std::vector<ParamChange> during, meaning;     // sent in the run, and what that means
    };
    // Out-of-range values count as the nearest end: 250 as 100, -1e30 as -60, choice 99 as the
    // last one, 4, and infinity as 12. NaN has no nearest end, so the level must stay where it
    // was. Events for unknown ids are ignored. A process call at the wrong time must return an
    // error and leave the later, proper run unchanged.
    const Case cases[] = {
        { "process before activate", [] (ClapInstance& i) { EXPECT_EQ (i.processWithoutStarting (64), CLAP_PROCESS_ERROR); }, {}, {} },
        { "process without start_processing", [&] (ClapInstance& i) { i.activate (rate, 512); EXPECT_EQ (i.processWithoutStarting (64), CLAP_PROCESS_ERROR); }, {}, {} },
        { "an unknown parameter id", {}, { { 0, 0xdeadbeef, 0.5 }, { 3, 7, 1.0 } }, {} },
        { "a level above its range", {}, { { 0, drone, 250.0 } }, { { 0, drone, 100.0 } } },
        { "a gain below its range", {}, { { 0, master, -1e30 } }, { { 0, master, -60.0 } } },
        { "a choice past its last", {}, { { 0, mode, 99.0 } }, { { 0, mode, 4.0 } } },
        { "a level that is not a number", {}, { { 0, drone, std::nan ("") } }, {} },
        { "a gain that is infinite", {}, { { 0, master, INFINITY } }, { { 0, master, 12.0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto i = make();
        // An empty std::function throws when it is called, and the cases that only send odd events
        // leave this one empty.
        if (c.before)
            c.before (*i);
        i->activate (rate, 512);
        const auto heard = play (*i, c.during);
        const auto meant = reference (c.meaning);
        EXPECT_EQ (firstDifference (heard.left, meant.left), std::string::npos);
        EXPECT_EQ (firstDifference (heard.right, meant.right), std::string::npos);
        // The sound alone isn't enough: a NaN or an infinity kept as a parameter's value would be
        // shown by the host and saved with the state.
        for (const auto& [id, value] : values (*i))
            EXPECT_TRUE (std::isfinite (value)) << id;
    }

    // A state loaded while active takes effect as any state load does; the unknown id asked
    // for its value is refused.
    auto i = make();
    // Stays inactive and serves as the source: it supplies the state and then the values that the
    // active instance has to show after loading it.
    i->flush (changes (settings));
    const auto state = i->saveState();
    auto active = make();
    ASSERT_TRUE (active->activate (rate, 512));
    EXPECT_TRUE (active->loadState (state));
    EXPECT_EQ (values (*active), values (*i));
    double v = 0;
    EXPECT_FALSE (active->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (active->plugin, 0xdeadbeef, &v));
}

// ---------------------------------------------------------------------------------------------
// The editor, in a window of the host's (X11, under Xvfb in CTest; Win32 on Windows): it opens at
// 1060 × 330 and at every zoom of its corner resizer (75 % to 200 %, proportions kept).

#ifdef _WIN32
 #include <windows.h>

namespace
{
    // A top-level window, as a Windows host parents an editor in.
    struct HostWindow
    {
        static constexpr const char* api = CLAP_WINDOW_API_WIN32;
        // STATIC is a window class Windows already has, so none needs registering. The size leaves
        // room for the editor at its largest zoom, 2120 × 660.
        HWND window = CreateWindowExW (0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 2200, 700,
                                       nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);

        bool open() const { return window != nullptr; }
        clap_window_t parent() const
        {
            clap_window_t p {};
            // `api` tells the plug-in which member of the union in clap_window_t to read, so it
            // and the handle set below have to belong together.
            p.api = api;
            p.win32 = window;
            return p;
        }
        ~HostWindow()
        {
            if (window != nullptr)
                DestroyWindow (window);
        }
    };
}
#else
 #include <X11/Xlib.h>

namespace
{
    // As a host's toolkit does: Xlib from several threads, errors passed over rather than fatal,
    // and the atom a window manager would have made (without one, asking a window for its
    // state is an error).
    struct HostWindow
    {
        static constexpr const char* api = CLAP_WINDOW_API_X11;
        Display* display = nullptr;
        Window window = 0;

        HostWindow()
        {
            // Has to come before any other Xlib call in the process, or Xlib's locking isn't in
            // place when the plug-in uses it from another thread.
            XInitThreads();
            // Xlib's own handler ends the process at an error, which would take the whole test run
            // with it. The handler holds for the process, so it also covers connections the
            // plug-in opens.
            XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
            display = XOpenDisplay (nullptr);
            if (display == nullptr)
                return;
            // False means the atom is made if it doesn't exist yet; True would merely look it up.
            XInternAtom (display, "WM_STATE", False);
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 2200, 700, 0, 0, 0);
            XMapWindow (display, window);
            // Xlib queues its requests. Waiting for the server here makes sure the window exists
            // before its id is handed to the plug-in, which may use a connection of its own.
            XSync (display, False);
        }
        bool open() const { return display != nullptr; }
        clap_window_t parent() const
        {
            clap_window_t p {};
            p.api = api;
            p.x11 = window;
            return p;
        }
        ~HostWindow()
        {
            if (display == nullptr)
                return;
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    };
}
#endif

TEST_F (ClapPlugin, opensItsEditorAtEveryZoom)
{
    // Declared in the test's body, so it is destroyed when the body ends, while the instance lives
    // on until the fixture goes. The editor is therefore destroyed explicitly below, before its
    // parent window disappears.
    HostWindow window;
   #ifdef _WIN32
    ASSERT_TRUE (window.open()) << "no window (wine makes none without a display)";
   #else
    // Without a display there is nothing to test on X11, so the test is skipped; on Windows a
    // missing window is a failure.
    if (! window.open())
        GTEST_SKIP() << "no display";
   #endif

    const auto* gui = instance->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    const auto* p = instance->plugin;
    ASSERT_TRUE (gui->is_api_supported (p, HostWindow::api, false));
    // The false asks for an embedded editor and not a floating one. The order is CLAP's: create,
    // then the parent window, then show.
    ASSERT_TRUE (gui->create (p, HostWindow::api, false));
    const clap_window_t parent = window.parent();
    ASSERT_TRUE (gui->set_parent (p, &parent));
    ASSERT_TRUE (gui->show (p));
    EXPECT_TRUE (gui->can_resize (p));

    uint32_t w = 0, h = 0;
    ASSERT_TRUE (gui->get_size (p, &w, &h));
    EXPECT_EQ (w, 1060u);
    EXPECT_EQ (h, 330u);

    for (double zoom : { 0.75, 1.0, 1.25, 1.5, 2.0 })
    {
        SCOPED_TRACE (zoom);
        // Rounded separately, so the two may not be in exact proportion: at 75 % this gives 795 ×
        // 248, since 247.5 rounds up.
        const auto wanted = std::pair { (uint32_t) std::lround (1060 * zoom), (uint32_t) std::lround (330 * zoom) };
        w = wanted.first;
        h = wanted.second;
        // Works on `w` and `h` in place. The height is kept and the width follows from it: 248 ×
        // 1060 / 330 is 796.6, so 795 × 248 comes back as 797 × 248. That adjusted size is the one
        // set and read back below, not the wanted one.
        ASSERT_TRUE (gui->adjust_size (p, &w, &h));
        EXPECT_EQ (h, wanted.second);
        EXPECT_EQ (w, (uint32_t) std::lround (h * 1060.0 / 330.0));   // the proportions, from the height
        ASSERT_TRUE (gui->set_size (p, w, h));
        uint32_t gotW = 0, gotH = 0;
        ASSERT_TRUE (gui->get_size (p, &gotW, &gotH));
        EXPECT_EQ (gotW, w);
        EXPECT_EQ (gotH, h);
    }

    // Sizes outside the resizer's are brought within it, proportions kept.
    w = 100, h = 100;
    ASSERT_TRUE (gui->adjust_size (p, &w, &h));
    // The lower end, 75 %: 330 × 0.75 is 247.5, rounded to 248. A request of 9000 × 9000 ends at
    // the upper one, 200 %, with a height of 660.
    EXPECT_EQ (h, (uint32_t) std::lround (330 * 0.75));
    w = 9000, h = 9000;
    ASSERT_TRUE (gui->adjust_size (p, &w, &h));
    EXPECT_EQ (h, 660u);

    gui->hide (p);
    gui->destroy (p);
    // A callback the plug-in asked for while the editor was open may still be waiting. It is run
    // now, with the editor gone, to show that it can cope with that.
    instance->runMainThreadCallbacks();
}
