#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace validate
{
    enum class Format { vst3, lv2 };

    // The plug-in's own state inside what a host saves, and the way back. JUCE's VST3 host saves
    // XML holding the component's state in base64; an LV2 host saves Turtle holding the
    // plug-in's state string (which must stay one plain string).
    class HostState
    {
    public:
        HostState (Format, const juce::MemoryBlock& saved);

        bool found() const { return isFound; }
        const juce::MemoryBlock& pluginBytes() const { return bytes; }

        // What the host saved, with the plug-in's own state replaced by `inner`.
        juce::MemoryBlock wrap (const juce::MemoryBlock& inner) const;

    private:
        Format format;
        juce::MemoryBlock bytes;
        std::unique_ptr<juce::XmlElement> xml;
        juce::String text;
        int open = 0, close = 0;
        bool isFound = false;
    };
}
