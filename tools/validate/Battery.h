#pragma once

#include <juce_core/juce_core.h>

namespace validate
{
    enum class Format { vst3, lv2 };

    // Prints one line per check and counts them.
    struct Report
    {
        int passed = 0, failed = 0;
        void check (bool ok, const juce::String& name, const juce::String& detail = {});
    };

    // Every check on one built bundle (for LV2, the bundle's folder and the plug-in's URI) but
    // the editor's and those that run several threads at once; the soak runs for the seconds of
    // audio given. Or the soak alone.
    void runBattery (Report&, Format, const juce::String& bundle, const juce::String& uri, juce::int64 seed,
                     int soakSeconds = 600, bool soakOnly = false);

    // State restored and programs chosen while another thread processes; instances prepared and
    // run on several threads at once. Called from a thread of its own while the message thread
    // dispatches.
    void runConcurrentChecks (Report&, Format, const juce::String& bundle, const juce::String& uri, juce::int64 seed);

    // The editor checks. Called from a thread of its own while the message thread dispatches.
    void runEditorChecks (Report&, Format, const juce::String& bundle, const juce::String& uri, juce::int64 seed);
}
