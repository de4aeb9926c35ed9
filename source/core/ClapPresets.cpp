/*
 * Lists the factory presets for a CLAP host's browser and turns a preset key back into an index.
 * The host obtains the factory by its id, reads the single descriptor, and has `create` build a
 * provider around its indexer. `init` then declares one location inside the plug-in, and
 * `getMetadata` reports the presets found there. A preset's name doubles as its load key, so
 * `indexOf` later finds the same entry by comparing names.
 */
#include "core/ClapPresets.h"
#include "core/Presets.h"

#include <clap/factory/preset-discovery.h>
#include <clap/universal-plugin-id.h>

#include <cstring>

// Threads: a host indexes presets from any thread, on a provider of its own; everything here is
// constant data.

namespace
{
    constexpr clap_preset_discovery_provider_descriptor_t descriptor {
        CLAP_VERSION_INIT, HALVORINE_CLAP_ID ".factory-presets", "Halvorine factory presets", "Halvorine Project"
    };

    bool init (const clap_preset_discovery_provider_t* provider)
    {
        // `create` stored the host's indexer in `provider_data`; the provider only borrows it, so
        // `destroy` leaves it alone.
        const auto* indexer = static_cast<const clap_preset_discovery_indexer_t*> (provider->provider_data);
        const clap_preset_discovery_location_t inside {
            CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Factory Presets", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr
        };
        return indexer->declare_location (indexer, &inside);
    }

    bool getMetadata (const clap_preset_discovery_provider_t*, uint32_t kind, const char*,
                      const clap_preset_discovery_metadata_receiver_t* receiver)
    {
        if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || receiver == nullptr)
            return false;

        const clap_universal_plugin_id_t plugin { "clap", HALVORINE_CLAP_ID };
        for (const auto& preset : factoryPresets)
        {
            // The name goes in twice, as display name and as load key. A false return ends the
            // listing early, still reported as success.
            if (! receiver->begin_preset (receiver, preset.name, preset.name))
                break;
            receiver->add_plugin_id (receiver, &plugin);
            receiver->set_flags (receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        }
        return true;
    }

    void destroy (const clap_preset_discovery_provider_t* provider) { delete provider; }
    const void* providerExtension (const clap_preset_discovery_provider_t*, const char*) { return nullptr; }

    uint32_t count (const clap_preset_discovery_factory_t*) { return 1; }

    const clap_preset_discovery_provider_descriptor_t* getDescriptor (const clap_preset_discovery_factory_t*, uint32_t index)
    {
        return index == 0 ? &descriptor : nullptr;
    }

    const clap_preset_discovery_provider_t* create (const clap_preset_discovery_factory_t*,
                                                    const clap_preset_discovery_indexer_t* indexer, const char* id)
    {
        if (indexer == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0)
            return nullptr;
        // Ownership passes to the host, which gives the provider back through `destroy`; the
        // descriptor it points to is static and outlives it.
        return new clap_preset_discovery_provider_t {
            &descriptor, const_cast<clap_preset_discovery_indexer_t*> (indexer), init, destroy, getMetadata, providerExtension
        };
    }

    constexpr clap_preset_discovery_factory_t factory { count, getDescriptor, create };
}

int clappresets::indexOf (uint32_t kind, const char* key) noexcept
{
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || key == nullptr)
        return -1;
    // The match is exact and case-sensitive, and the first one wins: two presets sharing a name
    // would leave the second unreachable, and renaming one invalidates keys a host has kept.
    for (size_t i = 0; i < factoryPresets.size(); ++i)
        if (std::strcmp (key, factoryPresets[i].name) == 0)
            return (int) i;
    return -1;
}

// The CLAP entry asks here for every factory but the plug-in factory.
const void* clapJuceExtensionCustomFactory (const char* id)
{
    if (std::strcmp (id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 || std::strcmp (id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return &factory;
    return nullptr;
}
