#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// A fader or knob the keyboard moves as well as the mouse. On a focused one the arrows move it a
// step of about 1 % of its range, in whole units (a decibel on the gains), with Shift one step
// of its grid; Page Up and Page Down about 10 %, in whole units; Home and End to its ends;
// Delete and Backspace to the value a double-click returns it to. Each key's change is one drag
// as the listeners hear it, so a host records one gesture: one automation edit, one undo step.
// While it has the keyboard focus it draws the focus outline over itself.
class ParameterSlider : public juce::Slider
{
public:
    ParameterSlider();
    ~ParameterSlider() override;

    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void paintOverChildren (juce::Graphics&) override;

private:
    // The value `key` moves the slider to, or nothing for a key it does not take.
    std::optional<double> valueAfter (const juce::KeyPress& key) const;
};
