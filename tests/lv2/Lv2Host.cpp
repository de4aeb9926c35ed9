/*
 * Hosts an LV2 plug-in in-process through lilv: one shared world loads the bundle and maps URIs to
 * numbers, and each instance wires its own buffers to the plug-in's ports. Parameter changes and
 * property requests are queued, written as patch messages into the input sequence by the next run,
 * and the plug-in's answers are collected from the output sequence after each block. An instance
 * has to be activated before it is run. Presets go to the instance directly, not through that
 * queue.
 */
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <cstring>

namespace
{
    // Capacity in bytes of each atom buffer. The vectors are sized in 16-byte LV2_Atom_Sequence
    // elements, so 65536 bytes become 4096 elements, which also keeps the atoms aligned.
    constexpr size_t atomBytes = 1 << 16;

    // Copies the text out, so the result stays valid after the caller frees the nodes.
    std::vector<std::string> strings (const LilvNodes* nodes)
    {
        std::vector<std::string> result;
        LILV_FOREACH (nodes, i, nodes)
            result.emplace_back (lilv_node_as_string (lilv_nodes_get (nodes, i)));
        return result;
    }
}

Lv2World& Lv2World::get()
{
    static Lv2World instance;
    return instance;
}

Lv2World::Lv2World()
{
    // The C callback has no captures, so the handle carries the object back to it.
    urid.handle = this;
    urid.map = [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<Lv2World*> (self)->map (uri); };

    lilvWorld = lilv_world_new();
    // lilv wants a bundle URI to name the directory with its trailing slash.
    LilvNode* bundle = lilv_new_file_uri (lilvWorld, nullptr, HALVORINE_LV2_BUNDLE "/");
    lilv_world_load_bundle (lilvWorld, bundle);
    lilv_node_free (bundle);

    LilvNode* uri = lilv_new_uri (lilvWorld, HALVORINE_LV2_URI);
    lilvPlugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilvWorld), uri);
    lilv_world_load_resource (lilvWorld, uri);   // the description the manifest points to
    lilv_node_free (uri);
}

Lv2World::~Lv2World()
{
    lilv_world_free (lilvWorld);
}

// The null object is a wildcard: the result holds the object of each statement with this subject
// and predicate, and is empty when there is none.
std::vector<std::string> Lv2World::find (const std::string& subject, const std::string& predicate) const
{
    LilvNode* s = lilv_new_uri (lilvWorld, subject.c_str());
    LilvNode* p = lilv_new_uri (lilvWorld, predicate.c_str());
    LilvNodes* found = lilv_world_find_nodes (lilvWorld, s, p, nullptr);
    auto result = strings (found);
    lilv_nodes_free (found);
    lilv_node_free (p);
    lilv_node_free (s);
    return result;
}

// Maps label to preset URI. A preset without a label is left out, and of two with the same label
// the later one stays.
std::map<std::string, std::string> Lv2World::presets() const
{
    std::map<std::string, std::string> result;
    LilvNode* presetClass = lilv_new_uri (lilvWorld, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri (lilvWorld, LILV_NS_RDFS "label");
    LilvNodes* related = lilv_plugin_get_related (lilvPlugin, presetClass);

    LILV_FOREACH (nodes, i, related)
    {
        const LilvNode* preset = lilv_nodes_get (related, i);
        if (LilvNode* name = lilv_world_get (lilvWorld, preset, label, nullptr))
        {
            result[lilv_node_as_string (name)] = lilv_node_as_uri (preset);
            lilv_node_free (name);
        }
    }

    lilv_nodes_free (related);
    lilv_node_free (label);
    lilv_node_free (presetClass);
    return result;
}

// An id is the URI's index in uris: with 5 entries there, a new URI gets 5. Entries must therefore
// keep their places, or ids already handed to the plug-in would change meaning.
LV2_URID Lv2World::map (const std::string& uri)
{
    if (const auto it = urids.find (uri); it != urids.end())
        return it->second;

    uris.push_back (uri);
    return urids[uri] = (LV2_URID) (uris.size() - 1);
}

std::string Lv2World::unmap (LV2_URID id) const
{
    return id < uris.size() ? uris[id] : std::string();
}

//==================================================================================================
Lv2Instance::Lv2Instance (double rate, int maxBlockIn)
    : maxBlock (maxBlockIn), maxBlockOption (maxBlockIn)
{
    auto& w = Lv2World::get();
    if (w.plugin() == nullptr)
        return;

    // The option holds a pointer to maxBlockOption, not its value. LV2 reads the options and the
    // features up to a zero entry, so the one after the last set here must stay zero.
    options[0] = { LV2_OPTIONS_INSTANCE, 0, w.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                   w.map (LV2_ATOM__Int), &maxBlockOption };
    mapFeature = { LV2_URID__map, w.mapFeature() };
    optionsFeature = { LV2_OPTIONS__options, options };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    features[0] = &mapFeature;
    features[1] = &optionsFeature;
    features[2] = &boundedFeature;

    instance = lilv_plugin_instantiate (w.plugin(), rate, features);
    if (instance == nullptr)
        return;

    for (auto* channels : { audioIn, audioOut })
        for (int c = 0; c < 2; ++c)
            channels[c].assign ((size_t) maxBlock, 0.0f);
    // The ports keep raw pointers into these vectors and the audio ones, so none may be resized
    // once connected.
    atomIn.resize (atomBytes / sizeof (LV2_Atom_Sequence));
    atomOut.resize (atomBytes / sizeof (LV2_Atom_Sequence));

    // Ports are found by symbol, so their order in the plug-in's description doesn't matter. A
    // symbol the plug-in lacks is skipped.
    const auto connect = [&] (const char* symbol, void* data)
    {
        LilvNode* s = lilv_new_string (w.world(), symbol);
        if (const LilvPort* port = lilv_plugin_get_port_by_symbol (w.plugin(), s))
            lilv_instance_connect_port (instance, lilv_port_get_index (w.plugin(), port), data);
        lilv_node_free (s);
    };
    connect ("audio_in_1", audioIn[0].data());
    connect ("audio_in_2", audioIn[1].data());
    connect ("audio_out_1", audioOut[0].data());
    connect ("audio_out_2", audioOut[1].data());
    connect ("in", atomIn.data());
    connect ("out", atomOut.data());
    connect ("latency", &latency);
    connect ("freeWheeling", &freeWheeling);
    connect ("enabled", &enabled);
}

Lv2Instance::~Lv2Instance()
{
    if (instance == nullptr)
        return;
    // LV2 requires an activated instance to be deactivated before it is freed.
    if (active)
        lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

void Lv2Instance::activate()
{
    lilv_instance_activate (instance);
    active = true;
}

void Lv2Instance::deactivate()
{
    lilv_instance_deactivate (instance);
    active = false;
}

void Lv2Instance::requestProperties()
{
    // A Get is written without property or value, so the 0 and 0.0f are never sent.
    pending.push_back ({ true, 0, 0.0f });
}

void Lv2Instance::setParameter (const std::string& id, float value)
{
    pending.push_back ({ false, Lv2World::get().map (HALVORINE_LV2_URI ":" + id), value });
}

// Returns false if lilv finds no such state. With no callback for port values, only the preset's
// state properties reach the plug-in. LV2 forbids restoring while the instance is running a block.
bool Lv2Instance::loadPreset (const std::string& uri)
{
    auto& w = Lv2World::get();
    LilvNode* node = lilv_new_uri (w.world(), uri.c_str());
    LilvState* state = lilv_state_new_from_world (w.world(), w.mapFeature(), node);
    lilv_node_free (node);
    if (state == nullptr)
        return false;

    lilv_state_restore (state, instance, nullptr, nullptr, 0, features);
    lilv_state_free (state);
    return true;
}

void Lv2Instance::writeInputSequence()
{
    auto& w = Lv2World::get();
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, w.mapFeature());
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomBytes);

    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    for (const auto& message : pending)
    {
        // Messages share frame 0, so they apply from the start of the block, in the order they
        // were queued.
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, w.map (message.get ? LV2_PATCH__Get : LV2_PATCH__Set));
        if (! message.get)
        {
            lv2_atom_forge_key (&forge, w.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, message.property);
            lv2_atom_forge_key (&forge, w.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, message.value);
        }
        lv2_atom_forge_pop (&forge, &object);
    }
    lv2_atom_forge_pop (&forge, &sequence);
    // Each message is sent once: when a run spans several blocks, the later ones get an empty
    // sequence.
    pending.clear();

    // The output sequence: its size is the space the plug-in may fill.
    atomOut[0].atom.size = (uint32_t) atomBytes;
    // Type 0 marks the buffer as unwritten, so readOutputSequence ignores it unless the plug-in
    // puts a sequence there.
    atomOut[0].atom.type = 0;
}

void Lv2Instance::readOutputSequence()
{
    auto& w = Lv2World::get();
    const auto object = w.map (LV2_ATOM__Object), set = w.map (LV2_PATCH__Set),
               property = w.map (LV2_PATCH__property), value = w.map (LV2_PATCH__value),
               uridType = w.map (LV2_ATOM__URID), floatType = w.map (LV2_ATOM__Float);
    const std::string prefix = HALVORINE_LV2_URI ":";

    if (atomOut[0].atom.type != w.map (LV2_ATOM__Sequence))
        return;

    LV2_ATOM_SEQUENCE_FOREACH (atomOut.data(), event)
    {
        if (event->body.type != object)
            continue;
        const auto* message = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (message->body.otype != set)
            continue;

        const LV2_Atom* p = nullptr;
        const LV2_Atom* v = nullptr;
        // Leaves p or v null when the message lacks that key; the types are checked next, before
        // either is cast.
        lv2_atom_object_get (message, property, &p, value, &v, 0);
        if (p == nullptr || v == nullptr || p->type != uridType || v->type != floatType)
            continue;

        const auto uri = w.unmap (reinterpret_cast<const LV2_Atom_URID*> (p)->body);
        // Keeps only properties under the plug-in's own prefix, stored by the id after the colon.
        // A later value replaces an earlier one, and entries last from run to run.
        if (uri.rfind (prefix, 0) == 0)
            announced[uri.substr (prefix.size())] = reinterpret_cast<const LV2_Atom_Float*> (v)->body;
    }
}

// Feeds the mono input to both channels and returns the left output, at the input's length and
// with any plug-in latency still in it. With maxBlock 256, 600 samples run as 256, 256 and 88.
// Empty input runs no block, so queued messages wait. maxBlock must be above 0, or the loop would
// not advance.
std::vector<float> Lv2Instance::run (const std::vector<float>& input)
{
    std::vector<float> left (input.size());

    for (size_t start = 0; start < input.size(); start += (size_t) maxBlock)
    {
        const auto n = std::min ((size_t) maxBlock, input.size() - start);
        for (auto& channel : audioIn)
            std::copy_n (input.begin() + (std::ptrdiff_t) start, n, channel.begin());

        writeInputSequence();
        lilv_instance_run (instance, (uint32_t) n);
        readOutputSequence();

        std::copy_n (audioOut[0].begin(), n, left.begin() + (std::ptrdiff_t) start);
    }
    return left;
}
