#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framed panel behind each section of the editor: a rounded body with a title band, a
// title, an indicator light and four corner rivets. It only paints, and is no stop for a
// screen reader.
class Pod : public juce::Component
{
public:
    Pod (const juce::String& title, juce::Colour titleColour, juce::Colour lightColour);
    ~Pod() override;

    void paint (juce::Graphics&) override;

private:
    const juce::String title;
    const juce::Colour titleColour;
    const juce::Colour lightColour;
};
