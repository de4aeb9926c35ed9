#include "core/ClapPresets.h"
#include "core/Halvorine.h"

#include <clap-juce-extensions/clap-juce-extensions.h>

#include <cstring>

namespace
{
    // The processor as every format's wrapper gets it. The CLAP wrapper also finds here what
    // CLAP asks for beyond JUCE: the factory presets loaded by their key, and whether a state
    // the host restores was taken.
    class Plugin final : public Halvorine,
                         public clap_juce_extensions::clap_juce_audio_processor_capabilities
    {
    public:
        bool supportsPresetLoad() const noexcept override { return true; }

        bool presetLoadFromLocation (uint32_t kind, const char* location, const char* key) noexcept override
        {
            const int index = clappresets::indexOf (kind, key);
            if (index < 0)
            {
                reportPresetLoadError (kind, location, key, 0, "no such factory preset");
                return false;
            }
            setCurrentProgram (index);
            return true;
        }

        bool supportsStateLoadVerdict() const noexcept override { return true; }
        bool restoreStateFromHost (const void* data, int size) noexcept override { return restoreState (data, size); }
    };
}

// The plug-in client's factory: one processor per plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Plugin();
}
