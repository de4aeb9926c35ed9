/*
 * Supplies the editor's two fonts, one built from font data embedded in the binary, the other
 * looked up by name.
 */
#include "Cockpit.h"

#include "BinaryData.h"

juce::Font cockpit::headFont (float height)
{
    // Parsed once per process, kept until the plug-in is unloaded.
    static const juce::Typeface::Ptr tf = juce::Typeface::createSystemTypefaceFor (BinaryData::Megrim_ttf,
                                                                                  (size_t) BinaryData::Megrim_ttfSize);
    if (tf == nullptr)
        return juce::Font (height);

    // Calls share one typeface; the height is applied per call.
    return juce::Font (tf).withHeight (height);
}

juce::Font cockpit::monoFont (float height)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
}
