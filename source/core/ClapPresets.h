#pragma once

#include <cstdint>

// The factory presets as a CLAP host finds them: one preset-discovery provider, whose presets
// live inside the plug-in (no files), each loaded by its name as the key.
namespace clappresets
{
    // The preset a host asks to load by the kind of its location and its key (presets inside
    // the plug-in have no location): its index among the factory presets, or -1 when there is
    // no such preset inside the plug-in.
    int indexOf (uint32_t kind, const char* key) noexcept;
}
