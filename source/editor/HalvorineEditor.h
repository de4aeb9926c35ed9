#pragma once

#include "CockpitLookAndFeel.h"
#include "LedMeter.h"
#include "ParameterSlider.h"
#include "Pod.h"
#include "Selector.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class Halvorine;

// The plug-in window: a header, the input section, one strip per engine (level fader, meter,
// mode selector and for Bloom and Pitch Evo a second selector) and the master section, laid out
// at 1060 x 330 and drawn at any scale from 75 % to 200 % (the corner resizer keeps the
// proportions); the scale is kept with the instance's state. Every control is bound to its
// parameter; the meters follow the processor's published peaks. The fourteen controls are the
// window's only stops for Tab and for screen readers, strip by strip as the panel reads (input;
// each engine's level, mode and second selector; master), each named by its parameter.
class HalvorineEditor : public juce::AudioProcessorEditor
{
public:
    explicit HalvorineEditor (Halvorine&);
    ~HalvorineEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    std::unique_ptr<juce::ComponentTraverser> createFocusTraverser() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static constexpr int width = 1060, height = 330;   // the layout's own size, at 100 %
    static constexpr double minScale = 0.75, maxScale = 2.0;

    // The scale the window is drawn at (its width over the layout's).
    double scale() const noexcept { return getWidth() / (double) width; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    // One engine's controls. Declared so the attachments go before the controls they bind.
    struct ModuleStrip
    {
        std::unique_ptr<Pod> pod;
        ParameterSlider level;
        LedMeter* meter = nullptr;   // owned by the editor's meters
        Selector mode;
        Selector second;             // voice texture for Bloom, pattern for Pitch Evo
        juce::Label modeCaption;
        juce::Label secondCaption;
        juce::Label levelCaption;
        std::unique_ptr<SliderAttachment> levelAttachment;
        std::unique_ptr<ComboBoxAttachment> modeAttachment;
        std::unique_ptr<ComboBoxAttachment> secondAttachment;
        bool hasSecond = false;
    };

    void setupCaption (juce::Label&, const juce::String& text, juce::Justification);
    // Hovering shows the parameter's name and value with its unit; a double-click on a control
    // returns it to the parameter's default.
    void describe (juce::Slider&, const juce::String& parameterId);
    void describe (Selector&, const juce::String& parameterId);
    void setupFader (juce::Slider&, const juce::String& parameterId);
    void fillChoices (juce::ComboBox&, const juce::String& parameterId);
    static void layoutModule (ModuleStrip&, juce::Rectangle<int>);

    Halvorine& processorRef;
    CockpitLookAndFeel lnf;   // before every component it draws
    juce::TooltipWindow tooltips { this, 400 };
    Pod inputPod, masterPod;
    ParameterSlider inputSlider, masterSlider;
    std::unique_ptr<LedMeter> inputMeter;
    juce::Label inputCaption, masterCaption, subtitle, status;
    std::unique_ptr<SliderAttachment> inputAttachment, masterAttachment;
    std::vector<std::unique_ptr<LedMeter>> meters;   // the engine meters, in strip order
    std::array<ModuleStrip, 5> strips;
    std::vector<juce::Component*> stops;   // the controls in Tab order
    bool keepsScale = false;   // set once the window has its first size

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvorineEditor)
};
