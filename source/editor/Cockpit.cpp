/*
 * Makes the fonts and the keyboard-focus outline for the editor's components; the functions don't
 * depend on one another, and the typeface cached in headFont is the only state kept between calls.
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

    return juce::Font (tf).withHeight (height);
}

juce::Font cockpit::monoFont (float height)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
}

void cockpit::drawFocusOutline (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour accent)
{
    // The glow's inset takes 5 px off each dimension, so from 6 px up at least 1 px is left to
    // stroke.
    if (bounds.getWidth() < 6.0f || bounds.getHeight() < 6.0f)
        return;

    // The glow goes first, so that the sharper line lies on top where the two overlap.
    g.setColour (accent.withAlpha ((juce::uint8) 0x40));
    g.drawRoundedRectangle (bounds.reduced (2.5f), 3.0f, 2.0f);
    g.setColour (accent);
    g.drawRoundedRectangle (bounds.reduced (1.0f), 4.0f, 1.5f);
}
