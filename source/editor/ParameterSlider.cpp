/*
 * Turns a key press into a slider move in two stages: valueAfter works out a raw target without
 * changing anything, then keyPressed clamps it, snaps it to the grid and sends it. The focus
 * callbacks only ask for a repaint, because the outline is drawn from the focus state at paint
 * time.
 */
#include "ParameterSlider.h"

#include "Cockpit.h"

#include <algorithm>
#include <cmath>

ParameterSlider::ParameterSlider()
{
    setWantsKeyboardFocus (true);
}

ParameterSlider::~ParameterSlider() = default;

std::optional<double> ParameterSlider::valueAfter (const juce::KeyPress& key) const
{
    const auto mods = key.getModifiers();
    if (mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
        return {};   // the host's shortcuts

    const double low = getMinimum(), high = getMaximum(), span = high - low;
    // A slider with no interval has no grid, so a thousandth of its range serves as the smallest
    // step.
    const double grid = getInterval() > 0.0 ? getInterval() : span / 1000.0;
    // Never less than one grid step, so a short range still moves: 0 to 1 by 0.01 rounds 0.01 to 0
    // and steps by 0.01, while -60 to 12 rounds 0.72 to 1.
    const auto wholeUnits = [&] (double fraction) { return std::max (grid, std::round (span * fraction)); };
    const double step = mods.isShiftDown() ? grid : wholeUnits (0.01);
    const double page = wholeUnits (0.1);
    const double value = getValue();

    using K = juce::KeyPress;
    const int code = key.getKeyCode();
    if (code == K::upKey || code == K::rightKey)         return value + step;
    if (code == K::downKey || code == K::leftKey)        return value - step;
    if (code == K::pageUpKey)                            return value + page;
    if (code == K::pageDownKey)                          return value - page;
    if (code == K::homeKey)                              return low;
    if (code == K::endKey)                               return high;
    if (code == K::deleteKey || code == K::backspaceKey) return getDoubleClickReturnValue();
    return {};
}

// A key at an end that moves nothing is still taken, and sends no gesture.
bool ParameterSlider::keyPressed (const juce::KeyPress& key)
{
    const auto target = valueAfter (key);
    if (! target)
        return false;

    // On the grid from the minimum and within the range, as the slider itself would put it.
    const double low = getMinimum(), grid = getInterval();
    double value = juce::jlimit (low, getMaximum(), *target);
    // Clamped again because rounding can pass the maximum: 0 to 1 by 0.4 takes 1.0 to 3 steps,
    // 1.2.
    if (grid > 0.0)
        value = juce::jlimit (low, getMaximum(), low + grid * std::round ((value - low) / grid));
    if (value != getValue())
    {
        // Sent synchronously so listeners get the value before drag goes out of scope and ends the
        // gesture.
        const ScopedDragNotification drag (*this);
        setValue (value, juce::sendNotificationSync);
    }
    return true;
}

void ParameterSlider::focusGained (FocusChangeType)
{
    repaint();
}

void ParameterSlider::focusLost (FocusChangeType)
{
    repaint();
}

// Over the text box too, for the knob.
void ParameterSlider::paintOverChildren (juce::Graphics& g)
{
    if (hasKeyboardFocus (false))
        cockpit::drawFocusOutline (g, getLocalBounds().toFloat(), findColour (thumbColourId));
}
