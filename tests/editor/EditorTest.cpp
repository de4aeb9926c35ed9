// The editor: its layout at the fixed size, its controls bound to the parameters, the meter's
// segments and ballistics, and the palette's colours drawn at known places.

#include "core/Halvorine.h"
#include "editor/Cockpit.h"
#include "editor/CockpitLookAndFeel.h"
#include "editor/LedMeter.h"
#include "editor/Pod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
    // The caller owns what createEditor returns. Each test declares its Halvorine before the
    // editor, so the editor is destroyed first, as JUCE requires of an editor and its processor.
    std::unique_ptr<juce::AudioProcessorEditor> openEditor (Halvorine& p)
    {
        return std::unique_ptr<juce::AudioProcessorEditor> (p.createEditor());
    }

    // The children in the order they were added (which is also their stacking order).
    std::vector<juce::Component*> children (juce::Component& c)
    {
        return { c.getChildren().begin(), c.getChildren().end() };
    }

    // Looks at direct children alone, not at what they contain, and keeps the order in which they
    // were added. The tests below pair the results with parameter ids by index, so adding controls
    // to the editor in another order breaks them.
    template <typename T>
    std::vector<T*> childrenOfType (juce::Component& c)
    {
        std::vector<T*> found;
        for (auto* child : c.getChildren())
            if (auto* t = dynamic_cast<T*> (child))
                found.push_back (t);
        return found;
    }

    // The colour a translucent colour gives painted over an opaque one.
    juce::Colour over (juce::Colour top, juce::Colour below) { return below.overlaidWith (top); }

    // Allows each channel to be 2 of 255 off, for the rounding of blended colours. Alpha is not
    // compared.
    void expectColour (const juce::Image& image, int x, int y, juce::Colour expected, const char* what)
    {
        const auto c = image.getPixelAt (x, y);
        EXPECT_NEAR (c.getRed(), expected.getRed(), 2) << what;
        EXPECT_NEAR (c.getGreen(), expected.getGreen(), 2) << what;
        EXPECT_NEAR (c.getBlue(), expected.getBlue(), 2) << what;
    }
}

TEST (Editor, opensAtItsDesignedSizeAndZoomsFrom75To200PercentInProportion)
{
    Halvorine p;
    auto editor = openEditor (p);
    EXPECT_EQ (editor->getWidth(), 1060);
    EXPECT_EQ (editor->getHeight(), 330);
    ASSERT_TRUE (editor->isResizable());

    // What the corner resizer may give: clamped to 75 % .. 200 %, the proportions kept (to the
    // pixel the rounding leaves).
    struct Case { int askedWidth, askedHeight, height; };
    // The width leads: 3000 is cut to 2120 and gives 660 high, 400 is raised to 795 and gives
    // 247.5, rounded to 248, and 1590 stands, so the height asked for, 200, becomes 1590 * 330 /
    // 1060 = 495.
    for (const auto& c : { Case { 3000, 900, 660 }, Case { 400, 200, 248 }, Case { 1590, 200, 495 } })
    {
        editor->setBoundsConstrained ({ 0, 0, c.askedWidth, c.askedHeight });
        const int w = editor->getWidth(), h = editor->getHeight();
        EXPECT_EQ (h, c.height) << c.askedWidth << " x " << c.askedHeight;
        // The cross product compares the proportions without dividing. One pixel of height is
        // worth 1060 here, so this allows an error of one pixel: 795 x 248 gives 262350 - 262880 =
        // -530, half a pixel.
        EXPECT_LE (std::abs (w * 330 - h * 1060), 1060) << w << " x " << h;
        EXPECT_GE (w, 795);
        EXPECT_LE (w, 2120);
    }
}

TEST (Editor, theChosenScaleIsKeptWithTheInstance)
{
    Halvorine p;
    {
        // The inner block closes this editor before the next one opens, so the size can only come
        // back from what the processor kept.
        auto editor = openEditor (p);
        editor->setSize (1590, 495);   // 150 %
    }
    EXPECT_EQ (openEditor (p)->getWidth(), 1590);

    juce::MemoryBlock state;
    p.getStateInformation (state);
    Halvorine restored;
    // The second instance knows the first by its saved state alone, so this shows that the scale
    // travels in the state along with the parameters.
    restored.setStateInformation (state.getData(), (int) state.getSize());
    auto editor = openEditor (restored);
    EXPECT_EQ (editor->getWidth(), 1590);
    EXPECT_EQ (editor->getHeight(), 495);
}

// What a user sees of the layout: seven panels side by side (input, the five engines, master),
// none cut off by the window or covering another; the five engine strips alike and evenly
// spaced; every control inside a panel and clear of every other control.
TEST (Editor, everyControlSitsInItsOwnPlaceInsideAPanel)
{
    Halvorine p;
    auto editor = openEditor (p);
    const auto window = editor->getLocalBounds();

    const auto pods = childrenOfType<Pod> (*editor);
    ASSERT_EQ (pods.size(), 7u);
    for (size_t i = 0; i < pods.size(); ++i)
    {
        EXPECT_TRUE (window.contains (pods[i]->getBounds())) << "panel " << i;
        if (i > 0)
        {
            EXPECT_GT (pods[i]->getX(), pods[i - 1]->getRight()) << "panels " << i - 1 << " and " << i << " side by side, apart";
        }
    }
    // Panel 0 is the input and panel 6 the master, so 1 to 5 are the engine strips. With x set to
    // 0 the comparison covers the top, width and height; the next line then holds each step from
    // strip to strip to the first one.
    for (size_t k = 2; k <= 5; ++k)
    {
        EXPECT_EQ (pods[k]->getBounds().withX (0), pods[1]->getBounds().withX (0)) << "engine strip " << k;
        EXPECT_EQ (pods[k]->getX() - pods[k - 1]->getX(), pods[2]->getX() - pods[1]->getX()) << "engine strip " << k;
    }

    std::vector<juce::Component*> controls;
    // Picks out what a user operates or reads as a level. Labels and the panels themselves are
    // left out, so they do not count as overlapping a control.
    for (auto* child : children (*editor))
        if (dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr
             || dynamic_cast<LedMeter*> (child) != nullptr)
            controls.push_back (child);
    EXPECT_EQ (controls.size(), 1u + 1u + 5u * 2u + 7u + 1u);   // input slider and meter, five faders and meters, seven selectors, master knob

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto bounds = controls[i]->getBounds();
        // Counts the panels that contain the whole control. Exactly one is asked for: 0 would mean
        // that it sticks out of its panel, 2 that panels cover each other.
        const auto inside = std::count_if (pods.begin(), pods.end(), [&] (Pod* pod) { return pod->getBounds().contains (bounds); });
        EXPECT_EQ (inside, 1) << "control " << i << " (" << typeid (*controls[i]).name() << ") inside one panel";
        // With j below i each pair is compared once, and no control with itself.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE (bounds.intersects (controls[j]->getBounds())) << "controls " << j << " and " << i << " overlap";
    }
}

TEST (Editor, onlyBloomAndPitchEvoHaveASecondSelectorWithTheirParametersChoices)
{
    Halvorine p;
    auto editor = openEditor (p);
    const auto boxes = childrenOfType<juce::ComboBox> (*editor);
    // In the order the editor adds its boxes. Entries 1 and 5 are the second selectors of their
    // engines, which is why those two indices are checked for their height below.
    const std::vector<const char*> ids { "bloom_mode", "bloom_texture", "drone_mode", "glitch_mode", "evo_mode", "evo_pattern", "ghost_mode" };
    ASSERT_EQ (boxes.size(), ids.size());
    EXPECT_EQ (boxes[1]->getY(), 122);   // the texture selector sits under Bloom's mode selector
    EXPECT_EQ (boxes[5]->getY(), 122);   // the pattern selector under Pitch Evo's

    for (size_t i = 0; i < boxes.size(); ++i)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter (ids[i]));
        auto& box = *boxes[i];
        ASSERT_EQ (box.getNumItems(), choice->choices.size()) << ids[i];
        for (int k = 0; k < box.getNumItems(); ++k)
        {
            EXPECT_EQ (box.getItemText (k), choice->choices[k]) << ids[i];
            // Item ids start at 1 because a ComboBox uses id 0 for nothing selected.
            EXPECT_EQ (box.getItemId (k), k + 1);
        }
        EXPECT_EQ (box.getTitle(), choice->getName (64));   // named for screen readers

        // The synchronous notification runs the listeners before the call returns, so the
        // parameter can be read on the next line without a message loop.
        box.setSelectedItemIndex (box.getNumItems() - 1, juce::sendNotificationSync);   // the box moves the parameter
        EXPECT_EQ (choice->getIndex(), box.getNumItems() - 1) << ids[i];
        // A parameter is set by its normalised value, so choice index 1 is converted to the range
        // 0 to 1 first.
        choice->setValueNotifyingHost (choice->convertTo0to1 (1.0f));   // and follows it
        EXPECT_EQ (box.getSelectedItemIndex(), 1) << ids[i];
    }

    const auto labels = childrenOfType<juce::Label> (*editor);
    // Joined into one string, the captions are checked for text, number and order together: a
    // missing, extra or misplaced label changes the result.
    juce::StringArray captions;
    for (auto* l : labels)
        captions.add (l->getText());
    EXPECT_EQ (captions.joinIntoString ("|"), "VOICE-DRIVEN AMBIENT ENGINE|SYS V9 // ONLINE|GAIN   SIG|"
                                             "MODE|TEXTURE|LVL   OUT|MODE|LVL   OUT|MODE|LVL   OUT|MODE|PATTERN|LVL   OUT|"
                                             "MODE|LVL   OUT|OUTPUT LEVEL");
}

TEST (Editor, slidersAreBoundNamedAndShowTheirValues)
{
    Halvorine p;
    auto editor = openEditor (p);
    const auto sliders = childrenOfType<juce::Slider> (*editor);
    // In the order the editor adds its sliders: the input first, then the five engines from left
    // to right, the master last. The checks on sliders[0], sliders[1] and sliders.back() rest on
    // it.
    const std::vector<const char*> ids { "input", "bloom_level", "drone_level", "glitch_level", "evo_level", "ghost_level", "master" };
    ASSERT_EQ (sliders.size(), ids.size());
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        EXPECT_EQ (sliders[i]->getTitle(), p.apvts.getParameter (ids[i])->getName (64));
        EXPECT_EQ (sliders[i]->getValue(), p.apvts.getRawParameterValue (ids[i])->load()) << ids[i];
    }

    auto& master = *sliders.back();
    EXPECT_EQ (master.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (master.getTextFromValue (-6.0), "-6.0 dB");
    // Notified synchronously, so the parameter has the new value by the time the next line reads
    // it.
    master.setValue (-12.0, juce::sendNotificationSync);
    EXPECT_EQ (p.apvts.getRawParameterValue ("master")->load(), -12.0f);
    EXPECT_EQ (sliders[0]->getTextFromValue (3.0), "3.0 dB");   // the input popup's text
    EXPECT_EQ (sliders[1]->getTextFromValue (42.0), "42.0");     // engine levels: the bare value
}

TEST (LedMeter, segmentsAndLitCountsOnTheDecibelScale)
{
    // A segment takes 4 pixels of height, its gap included: 216 / 4 = 54, while 3 pixels hold no
    // whole segment.
    EXPECT_EQ (LedMeter::segmentCount (216), 54);
    EXPECT_EQ (LedMeter::segmentCount (3), 0);
    struct Case { float level; int lit; };
    // The 54 segments span the 60 dB below full level, 0.9 of a segment to a decibel. A level of
    // 0.1 is -20 dB, so 40 * 0.9 = 36 are lit; 0.5 is about -6 dB, 48.6, rounded to 49. Zero and
    // negative levels light none. The count is not capped at the number of segments: 4.0, about
    // +12 dB, gives 65.
    for (auto c : { Case { 1.0f, 54 }, Case { 0.5f, 49 }, Case { 0.0f, 0 }, Case { -1.0f, 0 }, Case { 4.0f, 65 },
                    Case { 0.001f, 0 }, Case { 0.1f, 36 } })
        EXPECT_EQ (LedMeter::litCount (c.level, 54), c.lit) << c.level;

    // Painted: the top two lit segments are amber, the rest in the meter's colour.
    std::atomic<float> level { 1.0f };
    LedMeter meter (&level, cockpit::cyan);
    meter.setBounds (0, 0, 12, 216);
    // Called by hand, since no timer runs here: the meter takes up the level on a tick, and paint
    // draws what the last tick left.
    meter.timerCallback();
    juce::Image image (juce::Image::ARGB, 12, 216, true);
    juce::Graphics g (image);
    meter.paint (g);
    // Segments count from 0 at the bottom, and segment k is read at y = 216 - 4k - 3. At full
    // level all 54 are lit, so the two amber ones are 52 (y 5) and 53 (y 1). The bottom row, y
    // 215, belongs to a gap and shows the well.
    expectColour (image, 5, 216 - 3, cockpit::cyan, "bottom segment");
    expectColour (image, 5, 216 - 4 * 51 - 3, cockpit::cyan, "segment 51");
    expectColour (image, 5, 216 - 4 * 52 - 3, cockpit::amber, "segment 52");
    expectColour (image, 5, 216 - 4 * 53 - 3, cockpit::amber, "segment 53");
    expectColour (image, 5, 216 - 1, cockpit::well, "between segments");
}

TEST (LedMeter, risesAtOnceAndFallsToDarkAfter46Ticks)
{
    std::atomic<float> level { 1.0f };
    LedMeter meter (&level, cockpit::cyan);
    meter.timerCallback();
    EXPECT_EQ (meter.getShownLevel(), 1.0f);

    level = 0.0f;
    // Each tick multiplies the shown level by 0.86, which is -1.31 dB. After 45 ticks it stands at
    // -58.95 dB, which still rounds to one lit segment; after 46 it is at -60.26 dB, below the
    // scale, and the meter is dark.
    for (int tick = 1; tick <= 46; ++tick)
    {
        meter.timerCallback();
        EXPECT_NEAR (meter.getShownLevel(), std::pow (0.86, tick), 1e-5);
        EXPECT_EQ (LedMeter::litCount (meter.getShownLevel(), 54) == 0, tick == 46) << "tick " << tick;
    }
}

TEST (CockpitLookAndFeel, aShortTrackDrawsNoTicks)
{
    CockpitLookAndFeel lnf;
    juce::Slider slider;
    slider.setColour (juce::Slider::thumbColourId, cockpit::cyan);
    // The two cases differ in width alone; the track is 100 high in both. At 26 wide the middle
    // pixel shows a translucent tick over the well, at 6 wide the bare well.
    for (int width : { 26, 6 })
    {
        juce::Image image (juce::Image::ARGB, width, 100, true);
        juce::Graphics g (image);
        // The slider position, 100, is the bottom edge, well away from the pixel read at y 50.
        lnf.drawLinearSlider (g, 0, 0, width, 100, 100.0f, 0.0f, 100.0f, juce::Slider::LinearVertical, slider);
        const auto expected = width > 6 ? over (cockpit::tickMark, cockpit::well) : cockpit::well;
        expectColour (image, width / 2, 50, expected, width > 6 ? "a tick" : "no tick");
    }
}

// The lines and unlit segments are painted in translucent colours, so what is expected there is
// the blend with the colour beneath, worked out by over(). The coordinates hold for the opening
// size, 1060 x 330.
TEST (Editor, snapshotShowsThePaletteAtKnownPlaces)
{
    Halvorine p;
    auto editor = openEditor (p);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    expectColour (image, 98, 150, cockpit::background, "background between pods");
    expectColour (image, 700, 30, cockpit::headerBand, "header band");
    expectColour (image, 700, 36, over (cockpit::headerLine, cockpit::background), "header underline");
    expectColour (image, 500, 327, over (cockpit::bottomRule, cockpit::background), "bottom rule");
    // No audio has been processed, so the input meter is dark. The offset 213 is 216 - 3, the row
    // at which the LedMeter test reads its bottom segment.
    expectColour (image, 67, 76 + 213, over (cockpit::unlit, cockpit::well), "an unlit input segment");

    bool cyanTitle = false;   // the title's strokes are thin: look for one nearly pure cyan pixel
    // Both loops also test the flag, so the search ends at the first match. The limits leave room
    // for smoothed edges, while low red together with high green and blue rules out white or grey
    // text.
    for (int x = 14; x < 200 && ! cyanTitle; ++x)
        for (int y = 5; y < 31 && ! cyanTitle; ++y)
        {
            const auto c = image.getPixelAt (x, y);
            cyanTitle = c.getGreen() > 180 && c.getBlue() > 200 && c.getRed() < 90;
        }
    EXPECT_TRUE (cyanTitle);
}

TEST (Editor, at200PercentEveryColourIsAtItsPlaceTwiceAsFar)
{
    Halvorine p;
    auto editor = openEditor (p);
    editor->setSize (2120, 660);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    // The places below are doubled pixel positions, so they mean something only if the snapshot
    // has the full 2120 pixels. ASSERT ends the test here otherwise.
    ASSERT_EQ (image.getWidth(), 2120);
    expectColour (image, 2 * 98, 2 * 150, cockpit::background, "background between pods");
    expectColour (image, 2 * 700, 2 * 30, cockpit::headerBand, "header band");
    expectColour (image, 2 * 700, 2 * 36, over (cockpit::headerLine, cockpit::background), "header underline");
    expectColour (image, 2 * 500, 2 * 327, over (cockpit::bottomRule, cockpit::background), "bottom rule");
    expectColour (image, 2 * 67, 2 * (76 + 213), over (cockpit::unlit, cockpit::well), "an unlit input segment");
}

// One thread processes audio without pause while this one opens, ticks, paints and closes editors.
// Attaching a control to its parameter must not write back a value, not even a rounded one, so the
// values before and after are compared exactly.
TEST (Editor, openingAndClosingWhileAudioRunsChangesNoParameter)
{
    Halvorine p;
    p.setRateAndBufferSizeDetails (48000, 256);
    p.prepareToPlay (48000, 256);
    std::array<float, params::count> before;
    for (size_t i = 0; i < before.size(); ++i)
        before[i] = p.apvts.getRawParameterValue (params::ids[i])->load();

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int n = 0; running; ++n)
        {
            // n * 256 + i counts samples across blocks, so the sine runs on without a jump at each
            // block's start.
            for (int i = 0; i < 256; ++i)
                buffer.setSample (0, i, (float) (0.3 * std::sin ((n * 256 + i) * 0.03)));
            buffer.copyFrom (1, 0, buffer, 0, 0, 256);
            p.processBlock (buffer, midi);
        }
    });

    for (int round = 0; round < 50; ++round)
    {
        auto editor = openEditor (p);
        // Ticks the meters by hand, so that levels are read while the audio thread is at work; no
        // message loop runs their timers here.
        for (auto* meter : childrenOfType<LedMeter> (*editor))
            meter->timerCallback();
        editor->createComponentSnapshot ({ 0, 0, 200, 100 });
    }
    // The flag ends the loop after the block in progress. The join must come before p goes out of
    // scope, since the thread uses it, and before the std::thread is destroyed, which would end
    // the program if it were still joinable.
    running = false;
    audio.join();

    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (p.apvts.getRawParameterValue (params::ids[i])->load(), before[i]) << params::ids[i];
}

TEST (Editor, hoveringAControlShowsItsParametersNameValueAndUnit)
{
    Halvorine p;
    auto editor = openEditor (p);
    const auto sliders = childrenOfType<juce::Slider> (*editor);
    const auto boxes = childrenOfType<juce::ComboBox> (*editor);
    ASSERT_EQ (sliders.size(), 7u);
    ASSERT_FALSE (boxes.empty());

    // These are the defaults of a new instance. The tooltip holds the parameter's name and its
    // value as text, with a unit where the parameter has one: the engine levels are bare numbers.
    EXPECT_EQ (sliders.front()->getTooltip(), "Input: 0.0 dB");
    EXPECT_EQ (sliders[1]->getTooltip(), "Bloom Level: 60.0");
    EXPECT_EQ (boxes.front()->getTooltip(), "Bloom Mode: Dark Cave");

    // A host's change reaches the controls, and their read-outs follow.
    auto set = [&p] (const char* id, float value)
    {
        // Takes the value in the parameter's own terms, decibels or a choice's index, and converts
        // it to the 0 to 1 that setValueNotifyingHost expects.
        auto* parameter = p.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    set ("master", -6.5f);
    set ("bloom_mode", 3.0f);
    // Read straight after the change, with no message loop in between, so the tooltip has to
    // follow at once. Choice index 3 is the fourth mode.
    EXPECT_EQ (sliders.back()->getTooltip(), "Master: -6.5 dB");
    EXPECT_EQ (boxes.front()->getTooltip(), "Bloom Mode: Organ");

    // And a user's.
    sliders[2]->setValue (12.5, juce::sendNotificationSync);
    EXPECT_EQ (sliders[2]->getTooltip(), "Drone Level: 12.5");
}

TEST (Editor, aDoubleClickReturnsAFaderOrTheKnobToItsDefault)
{
    Halvorine p;
    auto editor = openEditor (p);
    auto sliders = childrenOfType<juce::Slider> (*editor);
    const std::vector<const char*> ids { "input", "bloom_level", "drone_level", "glitch_level", "evo_level", "ghost_level", "master" };
    ASSERT_EQ (sliders.size(), ids.size());

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        auto& slider = *sliders[i];
        auto* parameter = p.apvts.getParameter (ids[i]);
        // Nine tenths of the way up the range is away from each default. The check that follows
        // makes sure of it, for a slider already at its default would pass without the
        // double-click doing anything.
        slider.setValue (slider.getMinimum() + 0.9 * (slider.getMaximum() - slider.getMinimum()), juce::sendNotificationSync);
        ASSERT_NE (parameter->getValue(), parameter->getDefaultValue()) << ids[i];

        const juce::Point<float> centre = slider.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        // The handler is called directly with a made-up event at the slider's centre, in its own
        // coordinates. The 2 near the end is the number of clicks.
        slider.mouseDoubleClick (juce::MouseEvent (mouse, centre, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider,
                                                   now, centre, now, 2, false));
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << ids[i];
    }
}

// A selector's double-click, when its second press reaches the box (the first press's menu not
// yet open), returns it to its default; a single press still opens the menu. (The usual case,
// the second press landing while the menu is up, runs in the Standalone app under Xvfb.)
TEST (Editor, aDoubleClickReturnsASelectorToItsDefault)
{
    Halvorine p;
    auto editor = openEditor (p);
    auto boxes = childrenOfType<juce::ComboBox> (*editor);
    ASSERT_EQ (boxes.size(), 7u);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    for (auto* box : boxes)
    {
        juce::RangedAudioParameter* parameter = nullptr;
        // A box does not carry its parameter's id, so the parameter is found by the name that the
        // box has as its title. This needs the names to be distinct.
        for (auto* candidate : p.getParameters())
            if (candidate->getName (64) == box->getTitle())
                parameter = dynamic_cast<juce::RangedAudioParameter*> (candidate);
        ASSERT_NE (parameter, nullptr) << box->getTitle();

        // The last choice stands for a user's selection. The check after it confirms that this is
        // not the default, so that the return to it can be seen.
        box->setSelectedItemIndex (box->getNumItems() - 1, juce::sendNotificationSync);
        ASSERT_NE (parameter->getValue(), parameter->getDefaultValue()) << box->getTitle();

        const juce::Point<float> centre = box->getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        // The event is a press with a click count of 2, the second press of a double-click. It
        // must put the parameter back at once and leave the menu closed.
        box->mouseDown (juce::MouseEvent (mouse, centre, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, box, box, now, centre, now, 2, false));
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << box->getTitle();
        EXPECT_FALSE (box->isPopupActive()) << "no menu was on its way, and none is asked for";

        // The same press with a click count of 1 must still open the menu, so the handling of the
        // double-click has not taken the ordinary click away.
        box->mouseDown (juce::MouseEvent (mouse, centre, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, box, box, now, centre, now, 1, false));
        EXPECT_TRUE (box->isPopupActive()) << "a single press opens the menu";
        // Closes the menu just opened, so that it is not still up when the next box is pressed or
        // the editor is destroyed.
        box->hidePopup();
    }
}
