#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A choice selector: a combo box whose menu opens on the press, as any selector's does, and
// whose double-click returns it to its default item. The second press of a double-click
// usually lands while the menu the first one opened is up, which keeps the press from the box
// (the menu closes on it): the selector listens to every press while its menu is up to hear it.
// From the keyboard: Up and Down (Right and Left) the next and previous choice, Home and End the
// first and last, Return or Space opens the menu. A screen reader hears its title (the
// parameter's name) as its name and its choice as its value. While it has the keyboard focus it
// draws the focus outline over itself.
class Selector : public juce::ComboBox
{
public:
    ~Selector() override;

    void setDefaultItemIndex (int index) noexcept { defaultItemIndex = index; }

    void showPopup() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paintOverChildren (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void pressWhileOpen (const juce::MouseEvent&);
    void returnToDefault();
    void stopListening();

    struct Watcher : juce::MouseListener
    {
        explicit Watcher (Selector& s) : owner (s) {}
        void mouseDown (const juce::MouseEvent& e) override { owner.pressWhileOpen (e); }
        Selector& owner;
    };

    Watcher watcher { *this };
    bool listening = false;
    bool skipPopup = false;   // a double-click came before the first press's menu had opened
    int defaultItemIndex = 0;
};
