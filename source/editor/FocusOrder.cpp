/*
 * Answers JUCE's focus questions from a fixed list of component pointers, filtered afresh for each
 * query. Next and previous go through neighbour; the default is the first entry of
 * getAllComponents. The list doesn't own its components, and a query reads every one of them, so
 * they must still exist when it is made.
 */
#include "FocusOrder.h"

#include <algorithm>
#include <iterator>

FocusOrder::FocusOrder (std::vector<juce::Component*> s) : stops (std::move (s))
{
}

FocusOrder::~FocusOrder() = default;

std::vector<juce::Component*> FocusOrder::current() const
{
    std::vector<juce::Component*> live;
    std::copy_if (stops.begin(), stops.end(), std::back_inserter (live),
                  [] (juce::Component* c) { return c->isVisible() && c->isEnabled(); });
    return live;
}

juce::Component* FocusOrder::neighbour (juce::Component* of, int direction) const
{
    const auto live = current();
    const auto at = std::find (live.begin(), live.end(), of);
    if (at == live.end())
        return nullptr;

    // With three live stops, going on from the last gives 2 + 1 = 3, not below the size, so null.
    const auto index = (at - live.begin()) + direction;
    return index >= 0 && index < (std::ptrdiff_t) live.size() ? live[(size_t) index] : nullptr;
}

juce::Component* FocusOrder::getDefaultComponent (juce::Component* parentComponent)
{
    const auto all = getAllComponents (parentComponent);
    return all.empty() ? nullptr : all.front();
}

juce::Component* FocusOrder::getNextComponent (juce::Component* c)
{
    return neighbour (c, 1);
}

juce::Component* FocusOrder::getPreviousComponent (juce::Component* c)
{
    return neighbour (c, -1);
}

std::vector<juce::Component*> FocusOrder::getAllComponents (juce::Component* parentComponent)
{
    auto live = current();
    // isParentOf holds at any depth; a null parent leaves the list empty.
    live.erase (std::remove_if (live.begin(), live.end(),
                                [parentComponent] (juce::Component* c) { return parentComponent == nullptr || ! parentComponent->isParentOf (c); }),
                live.end());
    return live;
}
