/*
 * Cuts the plug-in's own state out of a host's save on construction, remembering what surrounds
 * it, so that wrap() can put other bytes in the same place.
 */
#include "HostState.h"

namespace validate
{
HostState::HostState (Format f, const juce::MemoryBlock& saved) : format (f)
{
    if (format == Format::vst3)
    {
        xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        if (auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr)
            isFound = bytes.fromBase64Encoding (component->getAllSubText()) && bytes.getSize() > 0;
        return;
    }

    text = saved.toString();
    // The marker is 15 characters long, so a failed search (-1) gives 14 and fails the test below;
    // close > open also turns down an empty string.
    open = text.indexOf (":StateString> \"") + 15;
    close = text.indexOf (open, "\"");
    isFound = open >= 15 && close > open;
    if (isFound)
        bytes = juce::MemoryBlock (text.toRawUTF8() + open, (size_t) (close - open));
}

// Call only once found() is true: the VST3 branch dereferences xml and its IComponent child
// without checking.
juce::MemoryBlock HostState::wrap (const juce::MemoryBlock& inner) const
{
    if (format == Format::vst3)
    {
        juce::XmlElement copy (*xml);
        auto* component = copy.getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (inner.toBase64Encoding());
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (copy, out);
        return out;
    }

    // Dropping quotes and backslashes keeps the Turtle string from ending early: a"b goes in as
    // ab.
    const auto plain = inner.toString().retainCharacters ("0123456789.+-/ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const auto whole = text.substring (0, open) + plain + text.substring (close);
    return { whole.toRawUTF8(), whole.getNumBytesAsUTF8() };
}
}
