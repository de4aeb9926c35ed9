#pragma once

// The built LV2 bundle (HALVORINE_LV2_BUNDLE) run the way a host runs it, through lilv: the
// features the plug-in requires (URID map, options with the largest block, bounded blocks), its
// audio ports, its atom ports carrying patch messages both ways, its control ports.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// One lilv world holding the bundle, shared by every instance of the test process.
class Lv2World
{
public:
    static Lv2World& get();

    LilvWorld* world() const { return lilvWorld; }
    const LilvPlugin* plugin() const { return lilvPlugin; }

    // The values of `predicate` (a full URI) about `subject` (a full URI), as strings.
    std::vector<std::string> find (const std::string& subject, const std::string& predicate) const;

    // The plug-in's presets: label → preset URI.
    std::map<std::string, std::string> presets() const;

    LV2_URID map (const std::string& uri);
    std::string unmap (LV2_URID urid) const;
    LV2_URID_Map* mapFeature() { return &urid; }

private:
    Lv2World();
    ~Lv2World();

    LilvWorld* lilvWorld = nullptr;
    const LilvPlugin* lilvPlugin = nullptr;
    std::vector<std::string> uris { "" };   // URID 0 means none
    std::unordered_map<std::string, LV2_URID> urids;
    LV2_URID_Map urid {};
};

// One instance of the plug-in.
class Lv2Instance
{
public:
    explicit Lv2Instance (double rate = 48000.0, int maxBlock = 512);
    ~Lv2Instance();

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    bool valid() const { return instance != nullptr; }
    void activate();
    void deactivate();

    // Messages for the next run: a patch:Get, or a patch:Set of a parameter (its id) to a value.
    void requestProperties();
    void setParameter (const std::string& id, float value);

    // Runs audio (not empty) through the plug-in in blocks of at most the largest block, the
    // same signal on both inputs, and returns the left output; the messages go with the first
    // block. The patch:Set messages the plug-in sent go to `announced`.
    std::vector<float> run (const std::vector<float>& input);

    // Restores a preset the host found in the bundle (by its URI), as a host loads one.
    bool loadPreset (const std::string& uri);

    // The parameter values the plug-in announced (parameter id → plain value) since cleared.
    std::map<std::string, float> announced;

private:
    void writeInputSequence();
    void readOutputSequence();

    LilvInstance* instance = nullptr;
    int maxBlock;
    std::vector<float> audioIn[2], audioOut[2];
    std::vector<LV2_Atom_Sequence> atomIn, atomOut;   // aligned storage for the sequences
    struct Message { bool get; LV2_URID property; float value; };
    std::vector<Message> pending;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    int32_t maxBlockOption;
    bool active = false;
    LV2_Options_Option options[2] {};
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};
    const LV2_Feature* features[4] {};
};
