/*
 * Polls an atomic level on a timer and draws it as a column of segments: the callback updates
 * shownLevel, and paint turns that into a count of lit segments.
 */
#include "LedMeter.h"

#include "Cockpit.h"

#include <cmath>

LedMeter::LedMeter (const std::atomic<float>* levelSource, juce::Colour litColour)
    : source (levelSource), colour (litColour)
{
    setAccessible (false);   // a screen reader would say its level thirty times a second
    startTimer (33);
}

LedMeter::~LedMeter() = default;

void LedMeter::timerCallback()
{
    const float v = source->load();
    // A rise shows at once; a fall loses 14 % a tick, about 1.3 dB.
    shownLevel = shownLevel < v ? v : shownLevel * 0.86f;
    repaint();
}

int LedMeter::litCount (float level, int segments) noexcept
{
    // Zero never reaches the logarithm. Level 0.1 is -20 dB, 40 above the floor, lighting 8 of 12
    // segments.
    const float d = level <= 0.0f ? 0.0f : std::max (20.0f * std::log10 (level), -60.0f) + 60.0f;
    return (int) std::lround (d * (float) segments / 60.0f);
}

void LedMeter::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (cockpit::well);

    const int n = segmentCount (h);
    if (n < 1)
        return;

    const int m = litCount (shownLevel, n);
    for (int i = 0; i < n; ++i)
    {
        g.setColour (i >= m ? cockpit::unlit : (i < n - 2 ? colour : cockpit::amber));
        g.fillRect (1, h - 4 * i - 3, w - 2, 2);
    }
}
