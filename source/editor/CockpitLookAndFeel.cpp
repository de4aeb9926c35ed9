/*
 * Paints controls in the shared palette from the rectangle, thumb position and value that JUCE
 * passes in, with no fields of its own. Faders, the knob and slider text boxes take their accent
 * from the slider's thumb colour, so setting that one colour recolours a slider; combo boxes and
 * menus use fixed palette colours. A combo box is drawn by one callback and its text placed by
 * another, so the two must agree on the room left for the arrow.
 */
#include "CockpitLookAndFeel.h"

#include "Cockpit.h"

#include <cmath>

CockpitLookAndFeel::CockpitLookAndFeel()
{
    // LookAndFeel_V4's own drawing of menu items and labels looks these up by ID, so they reach
    // the parts that are not overridden here.
    setColour (juce::PopupMenu::backgroundColourId, cockpit::well);
    setColour (juce::PopupMenu::textColourId, cockpit::ice);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, cockpit::raised);
    setColour (juce::PopupMenu::highlightedTextColourId, cockpit::cyan);
    setColour (juce::ComboBox::textColourId, cockpit::ice);
    setColour (juce::Label::textColourId, cockpit::ice);
}

CockpitLookAndFeel::~CockpitLookAndFeel() = default;

void CockpitLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (cockpit::well);
    g.setColour (cockpit::steel);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

juce::Font CockpitLookAndFeel::getPopupMenuFont()
{
    return cockpit::monoFont (13.0f);
}

// The box looks the same pressed or not.
void CockpitLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    const float w = (float) width, h = (float) height;
    g.setColour (cockpit::well);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    g.setColour (cockpit::boxOutline);
    // Inset by half the line's thickness, so the 1 px stroke stays inside the box; the clamps keep
    // a tiny box from getting a negative size.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 3.0f, 1.0f);

    const float ax = w - 11.0f, ay = h / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (ax - 4.0f, ay - 2.5f, ax + 4.0f, ay - 2.5f, ax, ay + 3.0f);
    g.setColour (cockpit::cyan);
    g.fillPath (arrow);
}

juce::Font CockpitLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return cockpit::monoFont (10.5f);
}

void CockpitLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text must end before the arrow: in a box 100 px wide the label covers x 5 to 83 and the
    // arrow 85 to 93.
    label.setBounds (5, 1, box.getWidth() - 22, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

// A vertical fader: recessed track, eleven ticks, the lit part below the thumb, the thumb bar
// and its glow.
void CockpitLookAndFeel::drawLinearSlider (juce::Graphics& g, int xi, int yi, int wi, int hi, float p, float, float,
                                           juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float x = (float) xi, y = (float) yi, w = (float) wi, h = (float) hi;

    g.setColour (cockpit::well);
    g.fillRoundedRectangle (x, y, w, h, 2.0f);
    g.setColour (cockpit::sliderOutline);
    g.drawRoundedRectangle (x, y, w, h, 2.0f, 1.0f);

    // At 6 px wide or less the inset ticks would have no width left.
    if (x + w - 3.0f > x + 3.0f)
    {
        g.setColour (cockpit::tickMark);
        for (int k = 0; k <= 10; ++k)
        {
            // Truncated so that each tick starts on a whole unit: with y = 30 and h = 225, tick 1
            // falls at 52.5 and is drawn at 52.
            const float yk = std::trunc (y + (float) k * h / 10.0f);
            g.fillRect (x + 3.0f, yk, w - 6.0f, 1.0f);
        }
    }

    const auto c = slider.findColour (juce::Slider::thumbColourId);
    g.setColour (c.withAlpha ((juce::uint8) 0x2e));
    // p is the thumb's y coordinate, which grows downwards, so the lit part runs from p to the
    // track's bottom edge at y + h.
    g.fillRect (x + 3.0f, p, w - 6.0f, y + h - p);
    g.setColour (c);
    g.fillRoundedRectangle (x + 2.0f, p - 3.0f, w - 4.0f, 6.0f, 1.5f);
    g.setColour (c.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (x, p - 5.0f, w, 10.0f, 2.0f);
}

// A knob with its value arc from 225 degrees sweeping 270 degrees clockwise.
void CockpitLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float v, float, float,
                                           juce::Slider& slider)
{
    const auto c = slider.findColour (juce::Slider::thumbColourId);
    const juce::Rectangle<float> body ((float) x + 4.0f, (float) y + 4.0f,
                                       std::max ((float) w - 8.0f, 0.0f), std::max ((float) h - 8.0f, 0.0f));
    const float rx = body.getWidth() / 2.0f;
    const float cx = body.getCentreX(), cy = body.getCentreY();

    g.setColour (cockpit::knob);
    g.fillEllipse (body);
    g.setColour (c.withAlpha ((juce::uint8) 0x8c));
    g.drawEllipse (body, 2.0f);

    // Radians clockwise from twelve o'clock, as addCentredArc takes them. The start and end angles
    // passed in are ignored. A value v of 0.5 gives 3.926991 + 2.356195, a full turn, so the
    // pointer stands straight up.
    const float start = 3.926991f;
    const float a = start + v * 4.712389f;
    juce::Path arc;
    arc.addCentredArc (cx, cy, rx + 5.0f, rx + 5.0f, 0.0f, start, a, true);
    g.setColour (c);
    g.strokePath (arc, juce::PathStrokeType (2.0f));

    // Sine goes with x and minus cosine with y because the angle starts at the top and y grows
    // downwards.
    g.drawLine (cx, cy, cx + 0.8f * rx * std::sin (a), cy - 0.8f * rx * std::cos (a), 3.0f);

    g.setColour (c.withAlpha ((juce::uint8) 0x4c));
    g.fillEllipse (cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);
}

juce::Label* CockpitLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (cockpit::monoFont (13.0f));
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::thumbColourId));
    label->setColour (juce::Label::backgroundColourId, cockpit::well);
    label->setColour (juce::Label::outlineColourId, cockpit::boxOutline);
    label->setColour (juce::TextEditor::textColourId, cockpit::ice);
    label->setColour (juce::TextEditor::highlightColourId, cockpit::raised);
    label->setJustificationType (juce::Justification::centred);
    return label;
}
