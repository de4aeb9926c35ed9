#pragma once

#include <juce_core/juce_core.h>

// The plug-in's own state inside what a host saved, as bytes, and the way back. Recognised by
// their content:
//  - JUCE's VST3 host: binary XML whose <IComponent> holds the component's state in JUCE's base64;
//  - an LV2 state (Turtle): the plug-in's state string, JUCE's base64 in double quotes;
//  - the Standalone app's settings: its "filterState", the same;
//  - a session file holding a VST3 state as a base64 <chunk> (the first one);
//  - anything else: the plug-in's raw state, the whole of it.
class SavedState
{
public:
    explicit SavedState (const juce::MemoryBlock& saved);

    // Whether the plug-in's state could be found and decoded.
    bool found() const noexcept { return isFound; }
    const juce::MemoryBlock& pluginBytes() const noexcept { return bytes; }

    // What the host saved, with the plug-in's own state replaced by `inner`, encoded as before.
    juce::MemoryBlock wrap (const juce::MemoryBlock& inner) const;

private:
    enum class Kind { juceVst3Host, quotedJuceBase64, sessionChunk, raw };

    Kind kind = Kind::raw;
    juce::MemoryBlock saved, bytes;
    int open = 0, close = 0;   // the encoded state's stretch of the saved text
    bool isFound = false;
};
