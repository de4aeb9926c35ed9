#include "Selector.h"

#include "Cockpit.h"

#include <algorithm>
#include <utility>

namespace
{
    // JUCE's own handler for a combo box names it by its choice, so the name a screen reader
    // says changes with every choice and the parameter's is never heard. This one is named by
    // the box's title and says the choice as its value.
    class SelectorAccessibility : public juce::AccessibilityHandler
    {
    public:
        explicit SelectorAccessibility (Selector& s)
            : juce::AccessibilityHandler (s, juce::AccessibilityRole::comboBox, actions (s),
                                          { std::make_unique<Choice> (s) }),
              box (s)
        {
        }

        juce::AccessibleState getCurrentState() const override
        {
            const auto state = juce::AccessibilityHandler::getCurrentState().withExpandable();
            return box.isPopupActive() ? state.withExpanded() : state.withCollapsed();
        }

        juce::String getTitle() const override { return box.getTitle(); }
        juce::String getHelp() const override { return box.getTooltip(); }

    private:
        // Read-only: a screen reader changes it by the keys or the menu, as anyone does.
        struct Choice : juce::AccessibilityTextValueInterface
        {
            explicit Choice (Selector& s) : box (s) {}
            bool isReadOnly() const override { return true; }
            juce::String getCurrentValueAsString() const override { return box.getText(); }
            void setValueAsString (const juce::String&) override {}
            Selector& box;
        };

        static juce::AccessibilityActions actions (Selector& s)
        {
            return juce::AccessibilityActions()
                .addAction (juce::AccessibilityActionType::press, [&s] { s.showPopup(); })
                .addAction (juce::AccessibilityActionType::showMenu, [&s] { s.showPopup(); });
        }

        Selector& box;
    };
}

Selector::~Selector()
{
    stopListening();
}

void Selector::showPopup()
{
    if (std::exchange (skipPopup, false))
    {
        hidePopup();
        return;
    }

    if (! listening)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (&watcher);
        listening = true;
    }
    juce::ComboBox::showPopup();
}

// The second press reaches the box itself when no menu is up: the first one's may still be
// on its way (it opens asynchronously), and then it is not opened.
void Selector::mouseDown (const juce::MouseEvent& e)
{
    if (e.getNumberOfClicks() >= 2)
    {
        skipPopup = isPopupActive();
        returnToDefault();
        return;
    }
    juce::ComboBox::mouseDown (e);
}

// The first press anywhere after the menu opened: a second click on the box is a double-click.
void Selector::pressWhileOpen (const juce::MouseEvent& e)
{
    stopListening();
    if (e.getNumberOfClicks() >= 2 && getScreenBounds().contains (e.getScreenPosition()))
        returnToDefault();
}

void Selector::returnToDefault()
{
    setSelectedItemIndex (defaultItemIndex, juce::sendNotificationSync);
}

void Selector::stopListening()
{
    if (listening)
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (&watcher);
        listening = false;
    }
}

// Each choice the keys make is sent at once, so the host hears it as one gesture there and then.
bool Selector::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    using K = juce::KeyPress;
    const int code = key.getKeyCode();
    if (code == K::spaceKey)
        return juce::ComboBox::keyPressed (K (K::returnKey));   // opens the menu as Return does

    const int last = getNumItems() - 1, index = getSelectedItemIndex();
    int choice = -1;
    // Up and Right step on to the next choice, as they step a fader up; Down and Left back.
    if (code == K::upKey || code == K::rightKey)    choice = std::min (index + 1, last);
    if (code == K::downKey || code == K::leftKey)   choice = std::max (index - 1, 0);
    if (code == K::homeKey)                         choice = 0;
    if (code == K::endKey)                          choice = last;
    if (choice < 0)
        return juce::ComboBox::keyPressed (key);

    setSelectedItemIndex (choice, juce::sendNotificationSync);
    return true;
}

// Over the box's text too.
void Selector::paintOverChildren (juce::Graphics& g)
{
    if (hasKeyboardFocus (false))
        cockpit::drawFocusOutline (g, getLocalBounds().toFloat(), cockpit::cyan);
}

std::unique_ptr<juce::AccessibilityHandler> Selector::createAccessibilityHandler()
{
    return std::make_unique<SelectorAccessibility> (*this);
}
