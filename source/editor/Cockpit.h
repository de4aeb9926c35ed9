#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The instrument-panel palette and fonts every editor component shares.
namespace cockpit
{
    inline const juce::Colour background { 0xff0b0d11 };   // editor background
    inline const juce::Colour headerBand { 0xff0f131a };   // editor header band
    inline const juce::Colour well       { 0xff090b12 };   // tracks, boxes, meters, menus
    inline const juce::Colour panel      { 0xff13171f };   // pod body
    inline const juce::Colour knob       { 0xff141a26 };   // rotary knob body
    inline const juce::Colour raised     { 0xff1a2333 };   // pod title band, highlights, selections
    inline const juce::Colour steel      { 0xff475c7a };   // outlines and ticks
    inline const juce::Colour pewter     { 0xff617394 };   // pod rivets
    inline const juce::Colour slate      { 0xff738cad };   // captions
    inline const juce::Colour ice        { 0xffd1e6fa };   // primary text
    inline const juce::Colour cyan       { 0xff40e6ff };   // main accent
    inline const juce::Colour green      { 0xff4dff80 };   // status text, engine pod lights
    inline const juce::Colour amber      { 0xffffb333 };   // master section, top meter segments
    inline const juce::Colour unlit      { 0x0dffffff };   // unlit meter segment

    // Derived colours: a palette colour with its alpha byte replaced.
    inline const juce::Colour sliderOutline { 0x80475c7a };
    inline const juce::Colour tickMark      { 0x59475c7a };
    inline const juce::Colour boxOutline    { 0x99475c7a };
    inline const juce::Colour headerLine    { 0x8c40e6ff };
    inline const juce::Colour bottomRule    { 0x73ffb333 };


    // The embedded display font ("Megrim") at `height` px; JUCE's default sans-serif if the
    // platform can't make a typeface from it.
    juce::Font headFont (float height);

    // JUCE's default monospaced typeface, plain, at `height` px.
    juce::Font monoFont (float height);

    // The keyboard focus on a control: a line of the control's accent just inside `bounds`, with
    // a faint glow inward as the thumbs and lights have; at least a pixel wide from 75 % up.
    void drawFocusOutline (juce::Graphics&, juce::Rectangle<float> bounds, juce::Colour accent);
}
