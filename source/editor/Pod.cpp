/*
 * Paints the frame from back to front, body and outline first, then the title band, title, light
 * and rivets, each over what came before. Insets and band height are fixed in pixels, so only the
 * widths and the corner positions follow the component's size.
 */
#include "Pod.h"

#include "Cockpit.h"

Pod::Pod (const juce::String& podTitle, juce::Colour podTitleColour, juce::Colour podLightColour)
    : title (podTitle), titleColour (podTitleColour), lightColour (podLightColour)
{
    setAccessible (false);   // its title is the controls' names already
}

Pod::~Pod() = default;

void Pod::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // Half a pixel in, so the 1 px outline centred on this edge stays inside the bounds; a
    // component under 1 px gets a zero size, not a negative one.
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max (W - 1.0f, 0.0f), std::max (H - 1.0f, 0.0f));

    g.setColour (cockpit::panel);
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (cockpit::steel);
    g.drawRoundedRectangle (r, 7.0f, 1.0f);

    g.setColour (cockpit::raised);
    g.fillRoundedRectangle (2.0f, 2.0f, std::max (W - 4.0f, 0.0f), 20.0f, 6.0f);

    g.setColour (titleColour);
    g.setFont (cockpit::headFont (15.0f));
    g.drawText (title, juce::Rectangle<float> (10.0f, 2.0f, std::max (W - 20.0f, 0.0f), 20.0f),
                juce::Justification::centredLeft, true);

    g.setColour (lightColour);
    g.fillEllipse (W - 16.0f, 9.0f, 6.0f, 6.0f);
    // A halo at a quarter opacity, 2 px wider all round and sharing the light's centre at (W - 13,
    // 12).
    g.setColour (lightColour.withAlpha ((juce::uint8) 0x40));
    g.fillEllipse (W - 18.0f, 7.0f, 10.0f, 10.0f);

    // Rivets centred 6 px in from each corner of r: top left, top right, bottom left, bottom right.
    g.setColour (cockpit::pewter);
    for (auto corner : { r.getTopLeft() + juce::Point<float> (6.0f, 6.0f), r.getTopRight() + juce::Point<float> (-6.0f, 6.0f),
                         r.getBottomLeft() + juce::Point<float> (6.0f, -6.0f), r.getBottomRight() + juce::Point<float> (-6.0f, -6.0f) })
        g.fillEllipse (corner.x - 1.5f, corner.y - 1.5f, 3.0f, 3.0f);
}
