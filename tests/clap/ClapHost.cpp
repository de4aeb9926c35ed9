/*
 * A small CLAP host for tests: it loads a bundle, creates a plug-in instance and drives it through
 * parameters, state and audio. ClapBundle opens the library and initialises its entry;
 * ClapInstance hands the plug-in tables of host callbacks, several of which count or record what
 * it asks for. process runs audio on a thread of its own, while a requested main-thread callback
 * waits in a flag until a later host call serves it. The bundle must outlive its instances, and
 * activate comes before process.
 */
#include "ClapHost.h"

#ifdef _WIN32
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

#include <cstring>

std::string clapBundlePath() { return HALVORINE_CLAP_PATH; }

namespace
{
   #ifdef _WIN32
    void* openLibrary (const std::string& path, std::string& problem)
    {
        const auto module = LoadLibraryA (path.c_str());
        if (module == nullptr)
            problem = "LoadLibrary: error " + std::to_string (GetLastError());
        return reinterpret_cast<void*> (module);
    }
    const void* symbol (void* library, const char* name)
    {
        return reinterpret_cast<const void*> (GetProcAddress (static_cast<HMODULE> (library), name));
    }
    void closeLibrary (void* library) { FreeLibrary (static_cast<HMODULE> (library)); }
   #else
    void* openLibrary (const std::string& path, std::string& problem)
    {
        // RTLD_NOW makes an unresolved symbol fail here, not at its first call; RTLD_LOCAL keeps
        // the plug-in's symbols from resolving those of libraries loaded later.
        void* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            problem = std::string ("dlopen: ") + dlerror();
        return library;
    }
    const void* symbol (void* library, const char* name) { return dlsym (library, name); }
    void closeLibrary (void* library) { dlclose (library); }
   #endif
}

// entry is set last, after init has succeeded, so the destructor calls deinit just for an entry
// that was initialised. A failure leaves its reason in problem, and a library that did open stays
// open until destruction.
ClapBundle::ClapBundle (const std::string& path)
{
    library = openLibrary (path, problem);
    if (library == nullptr)
        return;
    auto* found = static_cast<const clap_plugin_entry_t*> (symbol (library, "clap_entry"));
    if (found == nullptr)
        problem = "no clap_entry";
    else if (! clap_version_is_compatible (found->clap_version))
        problem = "an incompatible CLAP version";
    else if (! found->init (path.c_str()))
        problem = "clap_entry.init failed";
    else
        entry = found;
}

ClapBundle::~ClapBundle()
{
    // deinit runs code inside the library, so it must come before the unloading.
    if (entry != nullptr)
        entry->deinit();
    if (library != nullptr)
        closeLibrary (library);
}

const clap_plugin_factory_t* ClapBundle::pluginFactory() const
{
    return static_cast<const clap_plugin_factory_t*> (factory (CLAP_PLUGIN_FACTORY_ID));
}

namespace
{
    // The events of one block, in time order, as the plug-in reads them.
    struct InputEvents
    {
        std::vector<clap_event_param_value> events;
        // The list points back at this object for its two callbacks, so an InputEvents must stay
        // where it was built while the plug-in reads it.
        clap_input_events_t list { this, size, get };

        explicit InputEvents (const std::vector<ParamChange>& changes)
        {
            for (const auto& c : changes)
            {
                clap_event_param_value e {};
                e.header = { sizeof (e), c.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                e.param_id = c.id;
                e.cookie = nullptr;
                // -1 in the four note fields is CLAP's wildcard: the value goes to the parameter
                // as a whole, not to one voice.
                e.note_id = -1;
                e.port_index = -1;
                e.channel = -1;
                e.key = -1;
                e.value = c.value;
                events.push_back (e);
            }
        }

        static uint32_t size (const clap_input_events_t* l) { return (uint32_t) static_cast<InputEvents*> (l->ctx)->events.size(); }
        static const clap_event_header_t* get (const clap_input_events_t* l, uint32_t i)
        {
            auto& events = static_cast<InputEvents*> (l->ctx)->events;
            return i < events.size() ? &events[i].header : nullptr;
        }
    };

    // The plug-in's output events: parameter values are kept, the rest counted out.
    struct OutputEvents
    {
        std::vector<clap_event_param_value>& values;
        clap_output_events_t list { this, push };

        // The event belongs to the plug-in and need not outlive the call, so it is copied. true
        // reports it as taken, even where it is dropped.
        static bool push (const clap_output_events_t* l, const clap_event_header_t* e)
        {
            if (e->space_id == CLAP_CORE_EVENT_SPACE_ID && e->type == CLAP_EVENT_PARAM_VALUE)
                static_cast<OutputEvents*> (l->ctx)->values.push_back (*reinterpret_cast<const clap_event_param_value*> (e));
            return true;
        }
    };

    struct OutputStream
    {
        std::vector<uint8_t> bytes;
        clap_ostream_t stream { this, write };
        // A return below size is a partial write, which the plug-in must follow with another: 2500
        // bytes go in as 1000, 1000 and 500.
        static int64_t write (const clap_ostream_t* s, const void* data, uint64_t size)
        {
            auto& bytes = static_cast<OutputStream*> (s->ctx)->bytes;
            const auto* b = static_cast<const uint8_t*> (data);
            const auto n = std::min<uint64_t> (size, 1000);   // a host may take the state in pieces
            bytes.insert (bytes.end(), b, b + n);
            return (int64_t) n;
        }
    };

    struct InputStream
    {
        const std::vector<uint8_t>& bytes;
        size_t at = 0;
        clap_istream_t stream { this, read };
        // 2000 bytes come out as 777, 777 and 446; the next read returns 0, CLAP's end of stream.
        static int64_t read (const clap_istream_t* s, void* buffer, uint64_t size)
        {
            auto& in = *static_cast<InputStream*> (s->ctx);
            const auto n = std::min<uint64_t> ({ size, in.bytes.size() - in.at, 777 });   // in pieces too
            std::memcpy (buffer, in.bytes.data() + in.at, n);
            in.at += n;
            return (int64_t) n;
        }
    };
}

// The tables are filled before create_plugin, because the plug-in may call the host as early as
// its init. host_data points to this object, which must therefore not move.
ClapInstance::ClapInstance (const ClapBundle& bundle, const char* pluginId)
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Halvorine test host";
    host.vendor = "Halvorine Project";
    host.url = "https://halvorine.example";
    host.version = "1";
    host.get_extension = getExtension;
    host.request_restart = [] (const clap_host_t* h) { ++self (h).restarts; };
    host.request_process = [] (const clap_host_t*) {};
    // May arrive on any thread, so on_main_thread is not called here: the flag leaves it to
    // runMainThreadCallbacks.
    host.request_callback = [] (const clap_host_t* h) { ++self (h).callbackRequests; self (h).callbackPending = true; };

    threadCheck.is_main_thread = [] (const clap_host_t* h) { return std::this_thread::get_id() == self (h).mainThread; };
    threadCheck.is_audio_thread = [] (const clap_host_t* h) { return std::this_thread::get_id() == self (h).audioThread.load(); };
    log.log = [] (const clap_host_t* h, clap_log_severity severity, const char* message)
    {
        if (severity == CLAP_LOG_HOST_MISBEHAVING || severity == CLAP_LOG_PLUGIN_MISBEHAVING)
        {
            const std::scoped_lock hold (self (h).logLock);
            self (h).logLines.emplace_back (message);
        }
    };
    params.rescan = [] (const clap_host_t* h, clap_param_rescan_flags) { ++self (h).rescans; };
    params.clear = [] (const clap_host_t*, clap_id, clap_param_clear_flags) {};
    params.request_flush = [] (const clap_host_t* h) { ++self (h).flushRequests; };
    state.mark_dirty = [] (const clap_host_t*) {};
    latency.changed = [] (const clap_host_t*) {};
    tail.changed = [] (const clap_host_t*) {};
    audioPorts.is_rescan_flag_supported = [] (const clap_host_t*, uint32_t) { return false; };
    audioPorts.rescan = [] (const clap_host_t*, uint32_t) {};
    presetLoad.on_error = [] (const clap_host_t* h, uint32_t, const char*, const char*, int32_t, const char*) { ++self (h).presetErrors; };
    presetLoad.loaded = [] (const clap_host_t* h, uint32_t, const char*, const char*) { ++self (h).presetsLoaded; };

    const auto* factory = bundle.pluginFactory();
    if (factory == nullptr)
        return;
    plugin = factory->create_plugin (factory, &host, pluginId);
    if (plugin != nullptr && ! plugin->init (plugin))
    {
        // CLAP wants a plug-in destroyed even after a failed init. The null pointer then tells the
        // destructor that nothing is left to do.
        plugin->destroy (plugin);
        plugin = nullptr;
    }
}

ClapInstance::~ClapInstance()
{
    if (plugin == nullptr)
        return;
    // A plug-in must be inactive before destroy, and a callback still pending has to run while the
    // plug-in exists.
    deactivate();
    runMainThreadCallbacks();
    plugin->destroy (plugin);
}

// Ids are compared by content, since the plug-in's string constants can have other addresses than
// the host's. An unknown id gives null, which tells the plug-in that the host lacks the extension.
const void* ClapInstance::getExtension (const clap_host_t* h, const char* id)
{
    auto& i = self (h);
    const std::pair<const char*, const void*> extensions[] = {
        { CLAP_EXT_THREAD_CHECK, &i.threadCheck }, { CLAP_EXT_LOG, &i.log }, { CLAP_EXT_PARAMS, &i.params },
        { CLAP_EXT_STATE, &i.state }, { CLAP_EXT_LATENCY, &i.latency }, { CLAP_EXT_TAIL, &i.tail },
        { CLAP_EXT_AUDIO_PORTS, &i.audioPorts }, { CLAP_EXT_PRESET_LOAD, &i.presetLoad },
    };
    for (const auto& [name, extension] : extensions)
        if (std::strcmp (id, name) == 0)
            return extension;
    return nullptr;
}

bool ClapInstance::activate (double rate, uint32_t maxFrames)
{
    active = plugin->activate (plugin, rate, 1, maxFrames);
    runMainThreadCallbacks();
    return active;
}

// Clearing active makes a second call do nothing, as when the destructor follows an explicit
// deactivate.
void ClapInstance::deactivate()
{
    if (active)
        plugin->deactivate (plugin);
    active = false;
}

// The flush runs on the calling thread, which CLAP allows while the plug-in is inactive; an active
// one expects it on the audio thread. Values sent back are appended to sentValues.
void ClapInstance::flush (const std::vector<ParamChange>& changes)
{
    const auto* p = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    InputEvents in (changes);
    OutputEvents out { sentValues };
    p->flush (plugin, &in.list, &out.list);
    runMainThreadCallbacks();
}

std::vector<uint8_t> ClapInstance::saveState()
{
    OutputStream out;
    const auto* s = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    if (! s->save (plugin, &out.stream))
        return {};
    return out.bytes;
}

bool ClapInstance::loadState (const std::vector<uint8_t>& bytes)
{
    InputStream in { bytes };
    const auto* s = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    const bool loaded = s->load (plugin, &in.stream);
    runMainThreadCallbacks();
    return loaded;
}

double ClapInstance::value (clap_id id)
{
    // Comes back unchanged if the plug-in writes no value for id.
    double v = -12345.0;
    extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (plugin, id, &v);
    return v;
}

std::string ClapInstance::text (clap_id id, double v)
{
    char display[CLAP_NAME_SIZE];
    if (! extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->value_to_text (plugin, id, v, display, sizeof display))
        return "(no text)";
    return display;
}

void ClapInstance::runMainThreadCallbacks()
{
    // exchange clears the flag before the call, so a request made inside on_main_thread is kept
    // for the next run. Several requests before one run become one call.
    if (callbackPending.exchange (false))
        plugin->on_main_thread (plugin);
}

// Runs the blocks in order on a new thread and waits for it. left, and right with more than one
// input channel, must hold the sum of the blocks' frames; output is appended to outLeft and
// outRight. The result is CLAP_PROCESS_ERROR if starting or any block failed, otherwise
// CLAP_PROCESS_CONTINUE, whatever other status the plug-in gave.
clap_process_status ClapInstance::process (const std::vector<Block>& blocks, const float* left, const float* right,
                                           std::vector<float>& outLeft, std::vector<float>& outRight)
{
    clap_process_status result = CLAP_PROCESS_CONTINUE;
    std::thread audio ([&]
    {
        // Set before the first plug-in call, so that the thread check already answers for this
        // thread in start_processing.
        audioThread = std::this_thread::get_id();
        if (! plugin->start_processing (plugin))
        {
            result = CLAP_PROCESS_ERROR;
            return;
        }

        uint32_t largest = 0;
        for (const auto& b : blocks)
            largest = std::max (largest, b.frames);
        std::vector<float> in[2] { std::vector<float> (largest), std::vector<float> (largest) };
        std::vector<float> out[2] { std::vector<float> (largest), std::vector<float> (largest) };
        float* inPointers[2] = { in[0].data(), in[1].data() };
        float* outPointers[2] = { out[0].data(), out[1].data() };

        int64_t position = 0;
        for (const auto& b : blocks)
        {
            std::copy (left + position, left + position + b.frames, in[0].begin());
            if (inChannels > 1)
                std::copy (right + position, right + position + b.frames, in[1].begin());
            clap_audio_buffer_t input { inPointers, nullptr, inChannels, 0, 0 };
            clap_audio_buffer_t output { outPointers, nullptr, outChannels, 0, 0 };
            InputEvents events (b.changes);
            OutputEvents sent { sentValues };
            // position doubles as the steady time: blocks of 64 and 32 frames start at 0 and 64.
            // The null is the transport, which CLAP reads as free running.
            clap_process_t p { position, b.frames, nullptr, &input, &output, 1, 1, &events.list, &sent.list };
            const auto status = plugin->process (plugin, &p);
            if (status == CLAP_PROCESS_ERROR && result == CLAP_PROCESS_CONTINUE)
                result = status;
            outLeft.insert (outLeft.end(), out[0].begin(), out[0].begin() + b.frames);
            if (outChannels > 1)
                outRight.insert (outRight.end(), out[1].begin(), out[1].begin() + b.frames);
            position += b.frames;
        }
        plugin->stop_processing (plugin);
    });
    audio.join();
    // The empty id matches no running thread, so the audio-thread check answers false again
    // between runs.
    audioThread = std::thread::id {};
    runMainThreadCallbacks();
    return result;
}

// Calls process on the caller's thread with no start_processing before it and audioThread left as
// it is, so the plug-in's answer to a host that skips the step can be tested. The input is one
// silent buffer shared by both channels; the output audio is discarded.
clap_process_status ClapInstance::processWithoutStarting (uint32_t frames)
{
    std::vector<float> in (frames), out[2] { std::vector<float> (frames), std::vector<float> (frames) };
    float* inPointers[2] = { in.data(), in.data() };
    float* outPointers[2] = { out[0].data(), out[1].data() };
    clap_audio_buffer_t input { inPointers, nullptr, 2, 0, 0 };
    clap_audio_buffer_t output { outPointers, nullptr, 2, 0, 0 };
    InputEvents events ({});
    OutputEvents sent { sentValues };
    clap_process_t p { 0, frames, nullptr, &input, &output, 1, 1, &events.list, &sent.list };
    return plugin->process (plugin, &p);
}

std::vector<std::string> ClapInstance::misbehaviour() const
{
    const std::scoped_lock hold (logLock);
    return logLines;
}
