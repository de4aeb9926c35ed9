/*
 * Finds the plug-in's state in saved bytes by trying the known forms in a fixed order, and puts
 * another state back in the same form. The constructor records which form matched and, for text,
 * where the encoded part lies; wrap splices at those positions. Once a form matches, a failed
 * decode leaves isFound false and no later form is tried.
 */
#include "SavedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace
{
    // JUCE's base64 text in double quotes after one of these: an LV2 state string, the
    // Standalone app's saved state.
    constexpr const char* quotedKeys[] = { ":StateString> \"", "name=\"filterState\" val=\"" };

    // Binary XML without an IComponent child gives null too, so it goes on to the later checks.
    std::unique_ptr<juce::XmlElement> juceVst3HostXml (const juce::MemoryBlock& saved)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        return xml != nullptr && xml->getChildByName ("IComponent") != nullptr ? std::move (xml) : nullptr;
    }
}

SavedState::SavedState (const juce::MemoryBlock& savedBytes) : saved (savedBytes)
{
    if (const auto xml = juceVst3HostXml (saved))
    {
        kind = Kind::juceVst3Host;
        isFound = bytes.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()) && bytes.getSize() > 0;
        return;
    }

    const auto text = saved.toString();
    for (const char* key : quotedKeys)
        if (const int at = text.indexOf (key); at >= 0)
        {
            kind = Kind::quotedJuceBase64;
            open = at + (int) std::strlen (key);
            close = text.indexOf (open, "\"");
            // A missing closing quote makes close -1 and an empty string makes it equal to open;
            // neither is decoded.
            isFound = close > open && bytes.fromBase64Encoding (text.substring (open, close));
            return;
        }

    if (const int chunk = text.indexOf ("<chunk>"); chunk >= 0)
    {
        kind = Kind::sessionChunk;
        open = chunk + 7;
        close = text.indexOf (open, "</chunk>");
        juce::MemoryOutputStream decoded;
        // Standard base64, unlike MemoryBlock's own encoding above, which puts the size in front;
        // wrap must keep the two apart.
        isFound = close > open && juce::Base64::convertFromBase64 (decoded, text.substring (open, close).trim());
        bytes = decoded.getMemoryBlock();
        return;
    }

    bytes = saved;
    isFound = bytes.getSize() > 0;
}

juce::MemoryBlock SavedState::wrap (const juce::MemoryBlock& inner) const
{
    if (kind == Kind::juceVst3Host)
    {
        // Not null here: the constructor set this kind only after the same parse of the same bytes
        // succeeded.
        auto xml = juceVst3HostXml (saved);
        auto* component = xml->getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (inner.toBase64Encoding());
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (*xml, out);
        return out;
    }
    if (kind == Kind::raw)
        return inner;

    const auto text = saved.toString();
    const auto encoded = kind == Kind::quotedJuceBase64 ? inner.toBase64Encoding()
                                                        : juce::Base64::toBase64 (inner.getData(), inner.getSize());
    // open and close count characters, not bytes, so they fit only the text made from the same
    // saved bytes.
    const auto whole = text.substring (0, open) + encoded + text.substring (close);
    return { whole.toRawUTF8(), whole.getNumBytesAsUTF8() };
}
