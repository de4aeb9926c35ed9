// The page's module: one Texture and the parameter table behind a small C interface, for the
// page's audio worklet (blocks of 128 frames, a render quantum) and for node (blocks of any length
// up to 4096, as the renderer's). The caller writes a block into the module's two channels, processes it in place and reads it back; it sets parameters by their
// plain values, as a host's parameter would hold them, and reads the table, the presets and the
// block's peaks. One thread.

#include "core/Parameters.h"
#include "core/Presets.h"
#include "core/Texture.h"

#include <cstdint>
#include <string>

#define HALVORINE_EXPORT(name) extern "C" __attribute__ ((export_name (#name)))

namespace
{
    constexpr int blockFrames = 4096;   // the longest block

    Texture texture;
    TextureParameters parameters;
    Texture::Peaks peaks;
    float left[blockFrames], right[blockFrames];
    std::string shown;   // the last text asked for, kept until the next

    bool isParameter (int index) { return index >= 0 && index < params::count; }
}

// The two channels a block is written into and read back from (blockFrames floats each).
HALVORINE_EXPORT (halvorine_left) float* halvorineLeft() { return left; }
HALVORINE_EXPORT (halvorine_right) float* halvorineRight() { return right; }
HALVORINE_EXPORT (halvorine_block_frames) int halvorineBlockFrames() { return blockFrames; }

// The pitch patterns' seed, before prepare (a whole number up to 2^53).
HALVORINE_EXPORT (halvorine_seed) void halvorineSeed (double seed) { texture.seedPitchPatterns ((int64_t) seed); }

// Prepares the sound for the rate, with the parameters as they stand (prepare again at another).
HALVORINE_EXPORT (halvorine_prepare) void halvorinePrepare (double sampleRate)
{
    texture.prepare (sampleRate, blockFrames, parameters);
}

// The `frames` (up to blockFrames) samples in the two channels, processed in place: both inputs
// summed into the voice, the texture out on both sides.
HALVORINE_EXPORT (halvorine_process) void halvorineProcess (int frames)
{
    if (frames < 0 || frames > blockFrames)
        return;
    peaks = texture.process (left, right, left, right, frames, parameters);
}

// The last block's peaks: 0 the voice as it arrived, then Bloom, the Drone, the Glitch, Pitch Evo
// and the Ghost before their levels.
HALVORINE_EXPORT (halvorine_peak) float halvorinePeak (int which)
{
    const float all[] { peaks.input, peaks.bloom, peaks.drone, peaks.glitch, peaks.evo, peaks.ghost };
    return which >= 0 && which < (int) std::size (all) ? all[which] : 0.0f;
}

// Parameters by index, in the table's order. A value is taken as a host's parameter takes it:
// clamped to the range and snapped to the grid.
HALVORINE_EXPORT (halvorine_set) void halvorineSet (int index, float value)
{
    if (isParameter (index))
        parameters[index] = params::held (index, value);
}

// The value on the parameter's grid and within its range, as a host's would snap it.
HALVORINE_EXPORT (halvorine_snapped) float halvorineSnapped (int index, float value) { return isParameter (index) ? params::snapped (index, value) : 0.0f; }

HALVORINE_EXPORT (halvorine_get) float halvorineGet (int index) { return isParameter (index) ? parameters[index] : 0.0f; }

// The table: what the page's controls are made of. Texts are UTF-8, ended by a zero byte.
HALVORINE_EXPORT (halvorine_parameter_count) int halvorineParameterCount() { return params::count; }
HALVORINE_EXPORT (halvorine_parameter_id) const char* halvorineParameterId (int index) { return isParameter (index) ? params::table[(size_t) index].id : ""; }
HALVORINE_EXPORT (halvorine_parameter_name) const char* halvorineParameterName (int index) { return isParameter (index) ? params::table[(size_t) index].name : ""; }
HALVORINE_EXPORT (halvorine_parameter_unit) const char* halvorineParameterUnit (int index) { return isParameter (index) ? params::table[(size_t) index].unit : ""; }
HALVORINE_EXPORT (halvorine_parameter_minimum) float halvorineParameterMinimum (int index) { return isParameter (index) ? params::table[(size_t) index].minimum : 0.0f; }
HALVORINE_EXPORT (halvorine_parameter_maximum) float halvorineParameterMaximum (int index) { return isParameter (index) ? params::table[(size_t) index].maximum : 0.0f; }
HALVORINE_EXPORT (halvorine_parameter_step) float halvorineParameterStep (int index) { return isParameter (index) ? params::table[(size_t) index].step : 0.0f; }
HALVORINE_EXPORT (halvorine_parameter_default) float halvorineParameterDefault (int index) { return isParameter (index) ? params::table[(size_t) index].defaultValue : 0.0f; }
HALVORINE_EXPORT (halvorine_parameter_entries) int halvorineParameterEntries (int index) { return isParameter (index) ? params::table[(size_t) index].numEntries : 0; }

HALVORINE_EXPORT (halvorine_parameter_entry) const char* halvorineParameterEntry (int index, int entry)
{
    if (! isParameter (index) || entry < 0 || entry >= params::table[(size_t) index].numEntries)
        return "";
    return params::table[(size_t) index].choices[(size_t) entry];
}

// A value's text as hosts show it, with its unit ("-6.0 dB", "Ring Smash").
HALVORINE_EXPORT (halvorine_text) const char* halvorineText (int index, float value)
{
    shown = isParameter (index) ? params::textWithUnit (index, value) : std::string();
    return shown.c_str();
}

// The factory presets: their names, and their values in the table's order.
HALVORINE_EXPORT (halvorine_preset_count) int halvorinePresetCount() { return (int) factoryPresets.size(); }

HALVORINE_EXPORT (halvorine_preset_name) const char* halvorinePresetName (int preset)
{
    return preset >= 0 && preset < (int) factoryPresets.size() ? factoryPresets[(size_t) preset].name : "";
}

HALVORINE_EXPORT (halvorine_preset_value) float halvorinePresetValue (int preset, int index)
{
    if (preset < 0 || preset >= (int) factoryPresets.size() || ! isParameter (index))
        return 0.0f;
    return factoryPresets[(size_t) preset].values[(size_t) index];
}
