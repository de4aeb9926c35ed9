#pragma once

// A small CLAP host on the CLAP headers alone: it loads a .clap file the way a host does
// (dlopen or LoadLibrary, clap_entry, the plug-in factory, an instance) and calls each function on the thread
// CLAP's headers give it: the main-thread calls on the thread that made the instance,
// processing (start, process, stop) on a thread of its own. It answers the plug-in's thread
// checks accordingly and keeps what the plug-in told it (log lines, requests, output events).

#include <clap/clap.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The .clap file: loaded and its entry initialised for as long as this lives.
class ClapBundle
{
public:
    explicit ClapBundle (const std::string& path);
    ~ClapBundle();

    ClapBundle (const ClapBundle&) = delete;
    ClapBundle& operator= (const ClapBundle&) = delete;

    bool loaded() const { return entry != nullptr; }
    const std::string& error() const { return problem; }
    const void* factory (const char* id) const { return entry->get_factory (id); }
    const clap_plugin_factory_t* pluginFactory() const;

private:
    void* library = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    std::string problem;
};

// A parameter change for the plug-in: at `time` within its block, to `value` (in the range the
// plug-in reports). A null cookie, as a host that keeps none sends it.
struct ParamChange
{
    uint32_t time;
    clap_id id;
    double value;
};

// One block of a run: its length and the changes that come with it.
struct Block
{
    uint32_t frames;
    std::vector<ParamChange> changes;
};

class ClapInstance
{
public:
    ClapInstance (const ClapBundle& bundle, const char* pluginId);
    ~ClapInstance();

    ClapInstance (const ClapInstance&) = delete;
    ClapInstance& operator= (const ClapInstance&) = delete;

    const clap_plugin_t* plugin = nullptr;   // null when it could not be made or initialised

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    // Main thread.
    bool activate (double rate, uint32_t maxFrames);
    void deactivate();
    void flush (const std::vector<ParamChange>& changes);   // params.flush while not processing
    std::vector<uint8_t> saveState();
    bool loadState (const std::vector<uint8_t>& bytes);
    double value (clap_id id);
    std::string text (clap_id id, double value);
    void runMainThreadCallbacks();   // on_main_thread, when the plug-in asked for it

    // Runs `blocks` on a processing thread of its own (start, process each, stop): `left` and
    // `right` in, the outputs appended to `outLeft` and `outRight`. Returns the first status
    // that was not CLAP_PROCESS_CONTINUE* (or CLAP_PROCESS_CONTINUE). The ports carry
    // `inChannels` and `outChannels` (a mono port: `left` alone, and `outLeft` alone).
    clap_process_status process (const std::vector<Block>& blocks, const float* left, const float* right,
                                 std::vector<float>& outLeft, std::vector<float>& outRight);
    uint32_t inChannels = 2, outChannels = 2;
    // One process call made on this thread with no start_processing, as a careless host would.
    clap_process_status processWithoutStarting (uint32_t frames);

    // What the plug-in told the host.
    std::vector<std::string> misbehaviour() const;   // log lines of the two "misbehaving" severities
    std::vector<clap_event_param_value> sentValues;  // the values the plug-in sent out while processing or flushing
    std::atomic<int> rescans { 0 }, restarts { 0 }, flushRequests { 0 }, callbackRequests { 0 };
    std::atomic<int> presetsLoaded { 0 }, presetErrors { 0 };

private:
    clap_host_t host {};
    clap_host_thread_check_t threadCheck {};
    clap_host_log_t log {};
    clap_host_params_t params {};
    clap_host_state_t state {};
    clap_host_latency_t latency {};
    clap_host_tail_t tail {};
    clap_host_audio_ports_t audioPorts {};
    clap_host_preset_load_t presetLoad {};

    std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<std::thread::id> audioThread {};
    mutable std::mutex logLock;
    std::vector<std::string> logLines;
    std::atomic<bool> callbackPending { false };
    bool active = false;

    static ClapInstance& self (const clap_host_t* h) { return *static_cast<ClapInstance*> (h->host_data); }
    static const void* getExtension (const clap_host_t*, const char* id);
};

// The bundle built by this build, and the plug-in's id in it.
std::string clapBundlePath();
inline constexpr const char* clapPluginId = HALVORINE_CLAP_ID;
