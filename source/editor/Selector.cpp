#include "Selector.h"

#include <utility>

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
