// The editor as keyboard and screen-reader users meet it: in a window of its own on a display
// (JUCE makes a component's accessibility handler only once it is in a window), read and moved
// through those handlers as a screen reader does, and sent keys through the window as the system
// sends them. CTest runs this suite on a virtual display of its own (tests/system/with-display).

#include "core/Halvorine.h"
#include "core/Parameters.h"

#include "XErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // The editor in a window of its own, as a host shows it.
    struct OnScreen
    {
        Halvorine processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };

        OnScreen()
        {
            ignoreXErrors();
            editor->setVisible (true);
            editor->addToDesktop (0);
            editor->toFront (true);
        }

        juce::AccessibilityHandler& window() const { return *editor->getAccessibilityHandler(); }

        // The stop a screen reader finds under this name, or nullptr.
        juce::AccessibilityHandler* find (const juce::String& name) const
        {
            for (auto* handler : stops (window()))
                if (handler->getTitle() == name)
                    return handler;
            return nullptr;
        }

        // A key as the window hands it on: to the focused control, Tab to the next one.
        void press (const juce::KeyPress& key) const { editor->getPeer()->handleKeyPress (key); }

        void set (int index, float value) const
        {
            auto* parameter = processor.apvts.getParameter (params::ids[(size_t) index]);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        float value (int index) const { return processor.apvts.getRawParameterValue (params::ids[(size_t) index])->load(); }

        // Every element below `handler` a screen reader can move to, depth first.
        static std::vector<juce::AccessibilityHandler*> stops (const juce::AccessibilityHandler& handler)
        {
            std::vector<juce::AccessibilityHandler*> found;
            for (auto* child : handler.getChildren())
            {
                found.push_back (child);
                for (auto* below : stops (*child))
                    found.push_back (below);
            }
            return found;
        }
    };

    // The name of the control holding the keyboard focus ("" for none or one without a handler).
    juce::String focusedName()
    {
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            if (auto* handler = focused->getAccessibilityHandler())
                return handler->getTitle();
        return {};
    }

    juce::String valueText (const juce::AccessibilityHandler& handler)
    {
        auto* value = handler.getValueInterface();
        return value != nullptr ? value->getCurrentValueAsString() : juce::String ("(no value)");
    }

    // What the host hears of its parameters: gestures and changes, a run of changes as one.
    struct HostLog : juce::AudioProcessorListener
    {
        std::vector<std::string> events;

        void add (std::string event)
        {
            if (events.empty() || events.back() != event)
                events.push_back (std::move (event));
        }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            add (std::string ("change ") + params::ids[(size_t) index]);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            add (std::string ("begin ") + params::ids[(size_t) index]);
        }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            add (std::string ("end ") + params::ids[(size_t) index]);
        }
    };

    // The parameters in the order a sighted user reads the panel, strip by strip.
    const std::vector<int> panelOrder {
        params::input,
        params::bloomLevel, params::bloomMode, params::bloomTexture,
        params::droneLevel, params::droneMode,
        params::glitchLevel, params::glitchMode,
        params::evoLevel, params::evoMode, params::evoPattern,
        params::ghostLevel, params::ghostMode,
        params::master,
    };
}

// Each parameter's control: its role, its parameter's name, its value as a host shows it after
// the host moves it, and a fader or knob set from typed text.
TEST (EditorOnScreen, everyControlSaysItsRoleNameAndValue)
{
    OnScreen s;
    EXPECT_EQ (s.window().getTitle(), "Halvorine");

    using juce::AccessibilityRole;
    struct Case { int index; AccessibilityRole role; float setTo; const char* shown; const char* typed; float typedValue; };
    const Case cases[] = {
        { params::input,        AccessibilityRole::slider,   -6.0f,  "-6.0 dB",        "-12 dB", -12.0f },
        { params::master,       AccessibilityRole::slider,   -6.5f,  "-6.5 dB",        "-3 dB",  -3.0f },
        { params::bloomLevel,   AccessibilityRole::slider,   42.0f,  "42.0",           "17.5",   17.5f },
        { params::droneLevel,   AccessibilityRole::slider,   0.0f,   "0.0",            "100",    100.0f },
        { params::glitchLevel,  AccessibilityRole::slider,   12.3f,  "12.3",           "64",     64.0f },
        { params::evoLevel,     AccessibilityRole::slider,   99.9f,  "99.9",           "0.5",    0.5f },
        { params::ghostLevel,   AccessibilityRole::slider,   50.0f,  "50.0",           "7",      7.0f },
        { params::bloomMode,    AccessibilityRole::comboBox, 3.0f,   "Organ",          nullptr,  0.0f },
        { params::bloomTexture, AccessibilityRole::comboBox, 2.0f,   "Ring Smash",     nullptr,  0.0f },
        { params::droneMode,    AccessibilityRole::comboBox, 1.0f,   "Cluster",        nullptr,  0.0f },
        { params::glitchMode,   AccessibilityRole::comboBox, 4.0f,   "Static",         nullptr,  0.0f },
        { params::evoMode,      AccessibilityRole::comboBox, 2.0f,   "Hollow",         nullptr,  0.0f },
        { params::evoPattern,   AccessibilityRole::comboBox, 5.0f,   "Mirror",         nullptr,  0.0f },
        { params::ghostMode,    AccessibilityRole::comboBox, 5.0f,   "Stutter Glitch", nullptr,  0.0f },
    };
    ASSERT_EQ (std::size (cases), (size_t) params::count);

    for (const auto& c : cases)
    {
        const juce::String name = params::names[(size_t) c.index];
        auto* control = s.find (name);
        ASSERT_NE (control, nullptr) << "no control named " << name;
        EXPECT_EQ (control->getRole(), c.role) << name;

        s.set (c.index, c.setTo);
        EXPECT_EQ (valueText (*control), c.shown) << name;

        if (c.typed != nullptr)
        {
            ASSERT_FALSE (control->getValueInterface()->isReadOnly()) << name;
            control->getValueInterface()->setValueAsString (c.typed);
            EXPECT_EQ (s.value (c.index), c.typedValue) << name << " set to \"" << c.typed << "\"";
            EXPECT_EQ (s.find (name), control) << name << " keeps its name";
        }
    }
}

// Nothing a screen reader can move to is unnamed or of no role, and the fourteen controls are
// all there is: the meters, panels and captions are no stops of their own.
TEST (EditorOnScreen, theOnlyStopsAreTheFourteenNamedControls)
{
    OnScreen s;
    juce::StringArray names;
    for (auto* handler : OnScreen::stops (s.window()))
    {
        EXPECT_NE (handler->getRole(), juce::AccessibilityRole::unspecified) << "\"" << handler->getTitle() << "\"";
        EXPECT_TRUE (handler->getTitle().isNotEmpty()) << "a stop without a name, role " << (int) handler->getRole();
        names.add (handler->getTitle());
    }

    juce::StringArray expected;
    for (int index : panelOrder)
        expected.add (params::names[(size_t) index]);
    EXPECT_EQ (names.joinIntoString (" | "), expected.joinIntoString (" | "));
}

// Tab from the first control visits the fourteen strip by strip and comes back round; Shift+Tab
// goes the other way.
TEST (EditorOnScreen, tabVisitsTheControlsStripByStripAndWraps)
{
    OnScreen s;
    auto* input = s.find ("Input");
    ASSERT_NE (input, nullptr);
    input->grabFocus();
    ASSERT_EQ (focusedName(), "Input");

    juce::StringArray visited, expected;
    for (size_t k = 1; k <= panelOrder.size(); ++k)
    {
        s.press (juce::KeyPress (juce::KeyPress::tabKey));
        visited.add (focusedName());
        expected.add (params::names[(size_t) panelOrder[k % panelOrder.size()]]);
    }
    EXPECT_EQ (visited.joinIntoString (" | "), expected.joinIntoString (" | "));

    juce::StringArray back;
    for (int k = 0; k < 3; ++k)
    {
        s.press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
        back.add (focusedName());
    }
    EXPECT_EQ (back.joinIntoString (" | "), "Master | Ghost Mode | Ghost Level");
}

// The keys on a focused control, each change one gesture as the host sees it (one automation
// edit, one undo step). The gains step by a decibel, a tenth of a decibel with Shift and a
// tenth of their range (rounded to a decibel) a page; the levels by 1, 0.1 and 10.
TEST (EditorOnScreen, keysMoveTheFocusedControlInOneGestureEach)
{
    OnScreen s;
    HostLog log;
    s.processor.addListener (&log);

    using juce::KeyPress;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Case { int index; float from; KeyPress key; const char* shown; };
    const Case cases[] = {
        { params::input,      -6.0f,  KeyPress (KeyPress::upKey),                "-5.0 dB" },
        { params::input,      -6.0f,  KeyPress (KeyPress::leftKey),              "-7.0 dB" },
        { params::input,      -6.0f,  KeyPress (KeyPress::downKey, shift, 0),    "-6.1 dB" },
        { params::input,      -6.0f,  KeyPress (KeyPress::pageUpKey),            "-1.0 dB" },   // 52 dB of range
        { params::input,      -6.0f,  KeyPress (KeyPress::homeKey),              "-40.0 dB" },
        { params::input,      -6.0f,  KeyPress (KeyPress::endKey),               "12.0 dB" },
        { params::input,      -6.0f,  KeyPress (KeyPress::deleteKey),            "0.0 dB" },
        { params::master,     -6.0f,  KeyPress (KeyPress::rightKey),             "-5.0 dB" },
        { params::master,     -6.0f,  KeyPress (KeyPress::pageDownKey),          "-13.0 dB" },  // 72 dB of range
        { params::master,     -6.0f,  KeyPress (KeyPress::backspaceKey),         "0.0 dB" },
        { params::bloomLevel, 60.0f,  KeyPress (KeyPress::upKey),                "61.0" },
        { params::droneLevel, 50.0f,  KeyPress (KeyPress::rightKey, shift, 0),   "50.1" },
        { params::evoLevel,   30.0f,  KeyPress (KeyPress::pageDownKey),          "20.0" },
        { params::ghostLevel, 80.0f,  KeyPress (KeyPress::endKey),               "100.0" },
        { params::glitchLevel, 7.0f,  KeyPress (KeyPress::deleteKey),            "60.0" },
        { params::droneMode,   0.0f,  KeyPress (KeyPress::upKey),                "Cluster" },
        { params::droneMode,   2.0f,  KeyPress (KeyPress::downKey),              "Cluster" },
        { params::ghostMode,   2.0f,  KeyPress (KeyPress::homeKey),              "Long Wash" },
        { params::evoPattern,  1.0f,  KeyPress (KeyPress::endKey),               "Mirror" },
    };

    for (const auto& c : cases)
    {
        const juce::String name = params::names[(size_t) c.index];
        const auto what = name + ", " + c.key.getTextDescription();
        auto* control = s.find (name);
        ASSERT_NE (control, nullptr) << name;
        s.set (c.index, c.from);
        control->grabFocus();
        ASSERT_EQ (focusedName(), name) << what;

        log.events.clear();
        s.press (c.key);
        EXPECT_EQ (valueText (*control), c.shown) << what;
        const std::string id = params::ids[(size_t) c.index];
        EXPECT_EQ (log.events, (std::vector<std::string> { "begin " + id, "change " + id, "end " + id })) << what;
    }

    // Return or Space on a selector opens its list.
    for (const auto& key : { KeyPress (KeyPress::returnKey), KeyPress (KeyPress::spaceKey) })
    {
        auto* box = s.find ("Drone Mode");
        ASSERT_NE (box, nullptr);
        box->grabFocus();
        ASSERT_FALSE (box->getCurrentState().isExpanded());
        s.press (key);
        EXPECT_TRUE (box->getCurrentState().isExpanded()) << key.getTextDescription();
        if (auto* combo = dynamic_cast<juce::ComboBox*> (juce::Component::getCurrentlyFocusedComponent()))
            combo->hidePopup();
    }
    s.processor.removeListener (&log);
}

// Focusing a control draws an outline on it and changes nothing else, at the smallest, the
// designed and the largest scale.
TEST (EditorOnScreen, theFocusedControlAloneIsOutlinedAtEveryScale)
{
    for (double zoom : { 0.75, 1.0, 2.0 })
        for (const char* name : { "Input", "Drone Mode", "Master" })
        {
            SCOPED_TRACE (juce::String (zoom) + " " + name);
            OnScreen s;
            s.editor->setSize ((int) std::lround (1060 * zoom), (int) std::lround (330 * zoom));
            auto* control = s.find (name);
            ASSERT_NE (control, nullptr);

            juce::Component::unfocusAllComponents();   // the window brought to the front focuses its first control
            const auto before = s.editor->createComponentSnapshot (s.editor->getLocalBounds());
            control->grabFocus();
            ASSERT_EQ (focusedName(), name);
            const auto after = s.editor->createComponentSnapshot (s.editor->getLocalBounds());

            const auto bounds = control->getComponent().getBoundsInParent();
            int changed = 0, outside = 0;
            for (int y = 0; y < after.getHeight(); ++y)
                for (int x = 0; x < after.getWidth(); ++x)
                    if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                        (bounds.contains (x, y) ? changed : outside) += 1;
            EXPECT_EQ (outside, 0) << "pixels changed outside the control";

            // The outline runs along the control's top edge: a line of the accent there.
            bool lit = false;
            for (int y = bounds.getY(); y < bounds.getY() + (int) std::ceil (4 * zoom); ++y)
            {
                const auto a = before.getPixelAt (bounds.getCentreX(), y), b = after.getPixelAt (bounds.getCentreX(), y);
                lit = lit || b.getBrightness() - a.getBrightness() > 0.4f;
            }
            EXPECT_TRUE (lit) << "no outline along the top edge; " << changed << " pixels changed in the control";
        }
}
