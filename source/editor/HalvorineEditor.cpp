/*
 * Builds the plug-in's window, ties its controls to the processor's parameters, and places and
 * paints it all in fixed layout units that one scale turns into window pixels. The constructor
 * gives each control its look or its items, then its attachment, then its tooltip and default, as
 * the later steps use what the earlier ones set. It then gathers the Tab stops and sets the size,
 * which leads to resized(), where the children get their scale and bounds. paint() draws the
 * header and rules through the same scale, so they line up with the children.
 */
#include "HalvorineEditor.h"

#include "Cockpit.h"
#include "FocusOrder.h"
#include "core/Halvorine.h"

namespace
{
    // One row per engine strip, in engine order.
    struct StripRow
    {
        const char* title;
        const char* levelId;
        const char* modeId;
        const char* secondId;        // nullptr: no second selector
        const char* secondCaption;
        std::atomic<float> Halvorine::* meterSource;
    };

    // Rows and strips are matched by index. A sixth engine would need a row here, a longer strips
    // array, and a new divisor and gap total in resized().
    const StripRow stripTable[5] = {
        { "01  BLOOM",     "bloom_level",  "bloom_mode",  "bloom_texture", "TEXTURE", &Halvorine::bloomPeak },
        { "02  DRONE",     "drone_level",  "drone_mode",  nullptr,         nullptr,   &Halvorine::dronePeak },
        { "03  GLITCH",    "glitch_level", "glitch_mode", nullptr,         nullptr,   &Halvorine::glitchPeak },
        { "04  PITCH EVO", "evo_level",    "evo_mode",    "evo_pattern",   "PATTERN", &Halvorine::evoPeak },
        { "05  GHOST",     "ghost_level",  "ghost_mode",  nullptr,         nullptr,   &Halvorine::ghostPeak },
    };

    constexpr int headerHeight = 36;

    // Where the window's scale is kept, in the processor's state.
    const juce::Identifier editorScaleProperty { "editorScale" };

    // A pod's content: less the title band at the top and the margins, never below zero.
    juce::Rectangle<int> podContent (juce::Rectangle<int> pod)
    {
        // An 84 x 274 pod gives 64 x 236 of content: 10 off either side, 30 off the top and 8 off
        // the bottom.
        return { pod.getX() + 10, pod.getY() + 30, std::max (pod.getWidth() - 20, 0), std::max (pod.getHeight() - 38, 0) };
    }
}

HalvorineEditor::HalvorineEditor (Halvorine& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      inputPod ("INPUT", cockpit::cyan, cockpit::cyan),
      masterPod ("MASTER", cockpit::amber, cockpit::amber)
{
    setLookAndFeel (&lnf);

    setupCaption (subtitle, "VOICE-DRIVEN AMBIENT ENGINE", juce::Justification::centred);
    setupCaption (status, "SYS V9 // ONLINE", juce::Justification::centredRight);
    // setupCaption colours every label slate, so the green has to come after it.
    status.setColour (juce::Label::textColourId, cockpit::green);

    addAndMakeVisible (inputPod);
    setupFader (inputSlider, "input");
    inputSlider.setTextValueSuffix (" dB");
    // The attachment gives the slider its range and the parameter's present value; describe
    // follows because it reads that value for the first tooltip.
    inputAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "input", inputSlider);
    describe (inputSlider, "input");
    // The meter keeps a pointer to the processor's atomic and reads it on a timer, so the
    // processor must outlive the editor.
    inputMeter = std::make_unique<LedMeter> (&processorRef.inputPeak, cockpit::cyan);
    addAndMakeVisible (*inputMeter);
    setupCaption (inputCaption, "GAIN   SIG", juce::Justification::centred);

    for (size_t k = 0; k < strips.size(); ++k)
    {
        auto& strip = strips[k];
        const auto& row = stripTable[k];

        strip.pod = std::make_unique<Pod> (row.title, cockpit::cyan, cockpit::green);
        addAndMakeVisible (*strip.pod);

        setupFader (strip.level, row.levelId);
        strip.levelAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, row.levelId, strip.level);
        describe (strip.level, row.levelId);

        // The vector owns the meter and the strip keeps a plain pointer to it. The vector may grow
        // meanwhile: only the unique_ptrs move, not the meters.
        meters.push_back (std::make_unique<LedMeter> (&(processorRef.*row.meterSource), cockpit::cyan));
        strip.meter = meters.back().get();
        addAndMakeVisible (*strip.meter);

        addAndMakeVisible (strip.mode);
        // The items go in before the attachment, which selects one by its index as soon as it is
        // made and would find nothing to select in an empty box.
        fillChoices (strip.mode, row.modeId);
        strip.modeAttachment = std::make_unique<ComboBoxAttachment> (processorRef.apvts, row.modeId, strip.mode);
        describe (strip.mode, row.modeId);
        setupCaption (strip.modeCaption, "MODE", juce::Justification::centredLeft);

        // Without a second ID the selector never becomes a child of the window, a Tab stop or part
        // of the layout; hasSecond tells the later steps so.
        if (row.secondId != nullptr)
        {
            strip.hasSecond = true;
            addAndMakeVisible (strip.second);
            fillChoices (strip.second, row.secondId);
            strip.secondAttachment = std::make_unique<ComboBoxAttachment> (processorRef.apvts, row.secondId, strip.second);
            describe (strip.second, row.secondId);
            setupCaption (strip.secondCaption, row.secondCaption, juce::Justification::centredLeft);
        }

        setupCaption (strip.levelCaption, "LVL   OUT", juce::Justification::centredLeft);
    }

    addAndMakeVisible (masterPod);
    masterSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    masterSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 62, 20);
    masterSlider.setColour (juce::Slider::thumbColourId, cockpit::amber);
    masterSlider.setColour (juce::Slider::textBoxTextColourId, cockpit::amber);
    masterSlider.setColour (juce::Slider::textBoxBackgroundColourId, cockpit::well);
    masterSlider.setColour (juce::Slider::textBoxOutlineColourId, cockpit::boxOutline);
    masterSlider.setColour (juce::Slider::textBoxHighlightColourId, cockpit::raised);
    masterSlider.setTextValueSuffix (" dB");
    // The knob doesn't go through setupFader, so its accessible title is set here.
    masterSlider.setTitle (processorRef.apvts.getParameter ("master")->getName (64));
    addAndMakeVisible (masterSlider);
    masterAttachment = std::make_unique<SliderAttachment> (processorRef.apvts, "master", masterSlider);
    describe (masterSlider, "master");
    setupCaption (masterCaption, "OUTPUT LEVEL", juce::Justification::centred);

    // Tab and screen readers go strip by strip, as the panel reads; the window says whose it is.
    stops.push_back (&inputSlider);
    for (auto& strip : strips)
    {
        stops.push_back (&strip.level);
        stops.push_back (&strip.mode);
        if (strip.hasSecond)
            stops.push_back (&strip.second);
    }
    stops.push_back (&masterSlider);
    setTitle (processorRef.getName());
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    // The scale this instance was last shown at; kept from here on as the window changes.
    const auto saved = juce::jlimit (minScale, maxScale, (double) processorRef.apvts.state.getProperty (editorScaleProperty, 1.0));
    setResizable (true, true);
    // These limits come to 795 x 248 (247.5 rounded away from zero) and 2120 x 660.
    setResizeLimits ((int) std::lround (width * minScale), (int) std::lround (height * minScale),
                     (int) std::lround (width * maxScale), (int) std::lround (height * maxScale));
    // The cast keeps the ratio at about 3.21; in whole numbers 1060 / 330 would be 3.
    getConstrainer()->setFixedAspectRatio ((double) width / height);
    setSize ((int) std::lround (width * saved), (int) std::lround (height * saved));
    // The resized() calls made up to here found the flag down, so merely opening the window
    // doesn't write a scale, rounded to whole pixels, over the saved one.
    keepsScale = true;
}

// The look and feel goes first, and the Tab order (a focused control going passes the focus
// on through it, which must not find the controls gone before it); then the members in reverse
// order: attachments before the controls they bind, strips before the meters they point to,
// lnf last.
HalvorineEditor::~HalvorineEditor()
{
    setLookAndFeel (nullptr);
    stops.clear();
}

void HalvorineEditor::setupCaption (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (cockpit::monoFont (10.5f));
    label.setColour (juce::Label::textColourId, cockpit::slate);
    label.setJustificationType (justification);
    label.setAccessible (false);   // the control it stands by says as much by its name
    addAndMakeVisible (label);
}

// A vertical fader with JUCE's value popup while dragging; its accessible title is its
// parameter's name.
void HalvorineEditor::setupFader (juce::Slider& slider, const juce::String& parameterId)
{
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setColour (juce::Slider::thumbColourId, cockpit::cyan);
    // The fader has no text box, so the popup is its readout: on dragging but not on hovering,
    // where the tooltip serves. It is made a child of this window.
    slider.setPopupDisplayEnabled (true, false, this);
    slider.setTitle (processorRef.apvts.getParameter (parameterId)->getName (64));
    addAndMakeVisible (slider);
}

// "Input: -6.0 dB", kept up to date as the control moves (the attachment moves it too).
void HalvorineEditor::describe (juce::Slider& slider, const juce::String& parameterId)
{
    // The ID must name a parameter in apvts. The pointer is kept in the callback below, so the
    // parameter has to live as long as the slider.
    auto* parameter = processorRef.apvts.getParameter (parameterId);
    const auto unit = parameter->getLabel().isNotEmpty() ? " " + parameter->getLabel() : juce::String();
    auto update = [&slider, parameter, unit]
    {
        // getText takes a normalised value, so the slider's own is converted to 0 to 1 first.
        slider.setTooltip (parameter->getName (64) + ": "
                           + parameter->getText (parameter->convertTo0to1 ((float) slider.getValue()), 64) + unit);
    };
    // A slider holds one onValueChange, so assigning another later would stop the tooltip from
    // following the value.
    slider.onValueChange = update;
    update();
    slider.setDoubleClickReturnValue (true, (double) parameter->convertFrom0to1 (parameter->getDefaultValue()));
}

// "Drone Mode: Cluster".
void HalvorineEditor::describe (Selector& box, const juce::String& parameterId)
{
    auto* parameter = processorRef.apvts.getParameter (parameterId);
    // The text comes from the box, so describe has to run after the attachment has made its
    // selection.
    auto update = [&box, parameter] { box.setTooltip (parameter->getName (64) + ": " + box.getText()); };
    box.onChange = update;
    update();
    // The default is stored as 0 to 1: the third of four choices is 2/3, which converts back to
    // index 2. Indices count from 0, though the item IDs start at 1.
    box.setDefaultItemIndex ((int) parameter->convertFrom0to1 (parameter->getDefaultValue()));
}

// Items 1, 2, 3 ... are the parameter's choices in order; an unknown or non-choice parameter
// leaves the box empty.
void HalvorineEditor::fillChoices (juce::ComboBox& box, const juce::String& parameterId)
{
    auto* parameter = processorRef.apvts.getParameter (parameterId);
    // Casting a null pointer gives null, so an unknown ID and a parameter of another type both
    // skip the block.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        box.addItemList (choice->choices, 1);
        box.setTitle (choice->getName (64));
    }
}

std::unique_ptr<juce::ComponentTraverser> HalvorineEditor::createFocusTraverser()
{
    // The traverser gets its own copy of the list, so clearing stops later doesn't change one
    // already made.
    return std::make_unique<FocusOrder> (stops);
}

std::unique_ptr<juce::ComponentTraverser> HalvorineEditor::createKeyboardFocusTraverser()
{
    // Built from the same list as the other traverser, so Tab and a screen reader keep to one
    // order.
    return std::make_unique<FocusOrder> (stops);
}

// A group named as the plug-in is.
std::unique_ptr<juce::AccessibilityHandler> HalvorineEditor::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

void HalvorineEditor::paint (juce::Graphics& g)
{
    // Coordinates after this are layout units: in a window 1590 wide the scale is 1.5, and the
    // 36-unit header covers 54 px.
    g.addTransform (juce::AffineTransform::scale ((float) scale()));
    const int W = width, H = height;
    // fillAll covers the whole clip region, including the sliver that rounding can leave below the
    // layout: at 795 x 248 the scaled layout is only 247.5 high.
    g.fillAll (cockpit::background);
    g.setColour (cockpit::headerBand);
    g.fillRect (0, 0, W, headerHeight);
    g.setColour (cockpit::headerLine);
    g.fillRect (0, headerHeight, W, 1);

    g.setColour (cockpit::cyan);
    g.setFont (cockpit::headFont (24.0f));
    g.drawText ("HALVORINE", juce::Rectangle<int> (14, 0, std::max (W - 28, 0), headerHeight),
                juce::Justification::centredLeft, true);

    g.setColour (cockpit::bottomRule);
    g.fillRect (0, H - 3, W, 1);
}

// The controls are laid out at 100 % and each drawn through the window's scale; the corner
// resizer and the tooltip window stay as they are.
void HalvorineEditor::resized()
{
    const auto zoom = (float) scale();
    for (auto* child : getChildren())
        if (child != &tooltips && dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
            child->setTransform (juce::AffineTransform::scale (zoom));
    // The null is the undo manager: a resize is stored without becoming an undoable step.
    if (keepsScale)
        processorRef.apvts.state.setProperty (editorScaleProperty, scale(), nullptr);

    // From here on bounds are in layout units whatever the window's size; the transforms set above
    // scale both position and size.
    juce::Rectangle<int> area (0, 0, width, height);

    auto header = area.removeFromTop (headerHeight);
    subtitle.setBounds ((header.getWidth() - 300) / 2, (headerHeight - 20) / 2, 300, 20);
    status.setBounds (header.removeFromRight (200).reduced (14, 0));

    auto body = area.reduced (10);
    inputPod.setBounds (body.removeFromLeft (84));
    body.removeFromLeft (8);
    masterPod.setBounds (body.removeFromRight (84));
    body.removeFromRight (8);

    // The body is 856 wide by now. Less four gaps of 8 that is 824, and 824 / 5 gives 164 in whole
    // units, so 4 stay free after the last strip.
    const int stripWidth = (body.getWidth() - 32) / 5;
    for (auto& strip : strips)
    {
        layoutModule (strip, body.removeFromLeft (stripWidth));
        body.removeFromLeft (8);
    }

    auto input = podContent (inputPod.getBounds());
    inputCaption.setBounds (input.removeFromBottom (16));
    input.removeFromBottom (4);
    // Of the 64 units of content, 10 + 26 + 6 + 12 leaves 10 on the right, so fader and meter sit
    // centred together.
    input.removeFromLeft (10);
    inputSlider.setBounds (input.removeFromLeft (26));
    input.removeFromLeft (6);
    inputMeter->setBounds (input.removeFromLeft (12));

    auto master = podContent (masterPod.getBounds());
    masterCaption.setBounds (master.removeFromBottom (16));
    // The knob is wider than the content: (64 - 72) / 2 = -4 sets it 4 units past each margin,
    // still 6 inside the pod's edges.
    masterSlider.setBounds (master.getX() + (master.getWidth() - 72) / 2, master.getY() + 14, 72, 110);
}

void HalvorineEditor::layoutModule (ModuleStrip& strip, juce::Rectangle<int> r)
{
    strip.pod->setBounds (r);
    auto content = podContent (r);

    // The caption comes off the bottom first, so fader, meter and selectors share the height that
    // is left.
    auto caption = content.removeFromBottom (16);
    strip.levelCaption.setBounds (caption.withTrimmedLeft (6));
    content.removeFromBottom (4);

    auto left = content.removeFromLeft (46);
    strip.level.setBounds (left.removeFromLeft (26));
    left.removeFromLeft (4);
    strip.meter->setBounds (left.removeFromLeft (12));

    content.removeFromLeft (6);
    auto column = content;
    // Puts a label at the top of what remains of the column, then takes its 16 units off, so it
    // must be called after the box above has been removed.
    auto underCaption = [&] (juce::Label& label)
    {
        label.setBounds (column.getX() + 2, column.getY(), std::max (column.getWidth() - 2, 0), 16);
        column.removeFromTop (16);
    };

    strip.mode.setBounds (column.removeFromTop (22));
    underCaption (strip.modeCaption);

    // Both selectors with their captions use 22 + 16 + 8 + 22 + 16 = 84 of the column's 216 units;
    // with one, the rest stays empty.
    if (strip.hasSecond)
    {
        column.removeFromTop (8);
        strip.second.setBounds (column.removeFromTop (22));
        underCaption (strip.secondCaption);
    }
}
