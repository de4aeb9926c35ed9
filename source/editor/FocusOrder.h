#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The way Tab, Shift+Tab and a screen reader move through a window: the listed components, in
// the list's order, those showing and enabled; nothing else is a stop (not even a component
// inside a listed one, such as a knob's value box).
class FocusOrder : public juce::ComponentTraverser
{
public:
    explicit FocusOrder (std::vector<juce::Component*> stops);
    ~FocusOrder() override;

    juce::Component* getDefaultComponent (juce::Component* parentComponent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parentComponent) override;

private:
    // The stops now: those visible and enabled, in order. One not among them is nobody's
    // neighbour, and the last has none after it (JUCE then goes round to the first).
    std::vector<juce::Component*> current() const;
    juce::Component* neighbour (juce::Component* of, int direction) const;

    const std::vector<juce::Component*> stops;
};
