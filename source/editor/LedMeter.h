#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// A vertical LED-bar level meter on a -60 to 0 dB scale: instant rise, a fall of 0.86 per
// 33 ms tick, the top two segments amber. It follows a peak the audio thread publishes, and is
// hidden from screen readers.
class LedMeter : public juce::Component, public juce::Timer
{
public:
    LedMeter (const std::atomic<float>* levelSource, juce::Colour litColour);
    ~LedMeter() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    float getShownLevel() const noexcept { return shownLevel; }

    // Segments in a meter h px tall (2 px bars on a 4 px pitch), and how many a level lights.
    static int segmentCount (int height) noexcept { return height / 4; }
    static int litCount (float level, int segments) noexcept;

private:
    const std::atomic<float>* source;   // not owned: the processor outlives its editor
    juce::Colour colour;
    float shownLevel = 0.0f;
};
