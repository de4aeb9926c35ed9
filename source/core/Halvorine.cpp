#include "Halvorine.h"

#include "Presets.h"

#include "editor/HalvorineEditor.h"

#include <algorithm>
#include <cmath>
#include <limits>

Halvorine::Halvorine()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createParameterLayout())
{
    for (size_t p = 0; p < raw.size(); ++p)
        raw[p] = apvts.getRawParameterValue (params::ids[p]);
}

Halvorine::~Halvorine() = default;

const juce::String Halvorine::getName() const { return "Halvorine"; }

TextureParameters Halvorine::currentParameters() const noexcept
{
    TextureParameters values;
    for (int p = 0; p < params::count; ++p)
        values[p] = raw[(size_t) p]->load();
    return values;
}

void Halvorine::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    texture.prepare (sampleRate, maximumExpectedSamplesPerBlock, currentParameters());
}

// A VST3 host stopping its processing lands here, as does an LV2 host activating the plug-in.
void Halvorine::reset()
{
    texture.reset (currentParameters());
}

void Halvorine::releaseResources() {}

// The first input and output channels are the left ones; a mono input is heard on both sides,
// a mono output takes the left. The sound works in place in the host's buffer.
void Halvorine::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int channels = buffer.getNumChannels();
    const int numIn = std::min (getTotalNumInputChannels(), channels);
    const int numOut = std::min (getTotalNumOutputChannels(), channels);

    if (! texture.isPrepared() || numIn < 1 || numOut < 1)
    {
        buffer.clear();
        publishPeaks ({});
        return;
    }

    float* outL = buffer.getWritePointer (0);
    float* outR = numOut >= 2 ? buffer.getWritePointer (1) : nullptr;
    const float* inL = outL;
    const float* inR = numIn >= 2 ? buffer.getReadPointer (1) : inL;
    publishPeaks (texture.process (inL, inR, outL, outR, buffer.getNumSamples(), currentParameters()));
}

void Halvorine::publishPeaks (const Texture::Peaks& peaks) noexcept
{
    inputPeak.store (peaks.input);
    bloomPeak.store (peaks.bloom);
    dronePeak.store (peaks.drone);
    glitchPeak.store (peaks.glitch);
    evoPeak.store (peaks.evo);
    ghostPeak.store (peaks.ghost);
}

// The Drone and Pitch Evo never fall silent: with silence in, they sound on. A host that
// suspends a plug-in once its input has been silent for the reported tail would cut them off
// and restart them with a jump, so the tail is infinite (each format's wrapper says so in its
// own way).
double Halvorine::getTailLengthSeconds() const { return std::numeric_limits<double>::infinity(); }
bool Halvorine::acceptsMidi() const { return false; }
bool Halvorine::producesMidi() const { return false; }
bool Halvorine::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* Halvorine::createEditor()
{
    return new HalvorineEditor (*this);
}

bool Halvorine::hasEditor() const { return true; }
int Halvorine::getNumPrograms() { return (int) factoryPresets.size(); }
int Halvorine::getCurrentProgram() { return currentProgram.load(); }

// A factory preset sets all fourteen parameters, each as the host sees a change of it. Hosts call
// this from their own threads (a VST3's controller, an LV2's state restore, the Standalone's
// menu), not from the audio thread. A program change and a state restore take turns, so the
// later of the two decides every value, whichever threads they come on.
void Halvorine::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) factoryPresets.size()))
        return;

    const std::scoped_lock turn (programOrState);
    currentProgram = index;
    const auto& preset = factoryPresets[(size_t) index];
    for (size_t p = 0; p < params::ids.size(); ++p)
        if (auto* parameter = apvts.getParameter (params::ids[p]))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (preset.values[p]));
}

const juce::String Halvorine::getProgramName (int index)
{
    return juce::isPositiveAndBelow (index, (int) factoryPresets.size()) ? factoryPresets[(size_t) index].name : "";
}

void Halvorine::changeProgramName (int, const juce::String&) {}   // factory presets keep their names

void Halvorine::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();   // flushes the parameter values under the state's lock
    state.setProperty (programProperty, currentProgram.load(), nullptr);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

namespace
{
    // The binary XML envelope read as getXmlFromBinary reads it, but only over valid UTF-8: the
    // text decoder reads a damaged multi-byte sequence's continuation bytes past the end of the
    // text, and would parse other damage leniently into values.
    std::unique_ptr<juce::XmlElement> savedXml (const void* data, int sizeInBytes)
    {
        constexpr juce::uint32 magicXmlNumber = 0x21324356;
        if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
            return {};

        const auto length = std::min (sizeInBytes - 8, (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
        const auto* text = static_cast<const char*> (data) + 8;
        if (length <= 0 || ! juce::CharPointer_UTF8::isValidString (text, length))
            return {};

        return juce::parseXML (juce::String::fromUTF8 (text, length));
    }
}

void Halvorine::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool Halvorine::restoreState (const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return false;

    const auto xml = savedXml (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);
    const std::scoped_lock turn (programOrState);
    if (const auto program = savedProgram (tree))
        currentProgram = *program;   // chosen again, its values not applied: the state's own follow
    tree.removeProperty (programProperty, nullptr);
    apvts.replaceState (completeRestoredTree (tree));
    return true;
}

// The program a state was saved with: a whole number naming a factory preset, or nothing (a state
// from before programs were saved, or a damaged one).
std::optional<int> Halvorine::savedProgram (const juce::ValueTree& tree) const
{
    const auto text = tree.getProperty (programProperty).toString();
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return {};
    const int index = text.getIntValue();
    if (! juce::isPositiveAndBelow (index, (int) factoryPresets.size()))
        return {};
    return index;
}

// The restored tree made into one the state can hold as it is, so a state saved afterwards says
// what the parameters hold: one child per parameter, holding exactly the value it will take.
// - a parameter without a child keeps its present value (and the child is appended, as the
//   state would append it); one whose child has no "value" takes its default;
// - a "value" that reads as NaN would pass the parameter's clamping as NaN and poison the
//   audio for good; such a parameter keeps its present value too;
// - any other value is the one the parameter makes of it: clamped to its range and on its grid;
// - a parameter's later children, and a child's other properties, go: a damaged state can name
//   a parameter twice or give a property twice, and would be read by the first and saved by the
//   last. Children of unknown parameters are kept, each property once.
juce::ValueTree Halvorine::completeRestoredTree (const juce::ValueTree& restored) const
{
    static const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");

    // A damaged state can give a property twice: the tree reads the first, a save writes the
    // last. Only the first is kept.
    const auto firstOfEachProperty = [] (const juce::ValueTree& from)
    {
        juce::ValueTree to (from.getType());
        for (int i = 0; i < from.getNumProperties(); ++i)
            if (const auto name = from.getPropertyName (i); ! to.hasProperty (name))
                to.setProperty (name, from.getProperty (name), nullptr);
        return to;
    };

    auto tree = firstOfEachProperty (restored);
    std::array<bool, params::count> given {};

    const auto valueFor = [this] (size_t index, const juce::ValueTree& child)
    {
        const auto* parameter = apvts.getParameter (params::ids[index]);
        const float present = apvts.getRawParameterValue (params::ids[index])->load();
        if (! child.isValid())
            return present;
        if (! child.hasProperty (valueProperty))
            return parameter->convertFrom0to1 (parameter->getDefaultValue());
        const float saved = (float) child.getProperty (valueProperty);
        return std::isnan (saved) ? present : parameter->convertFrom0to1 (parameter->convertTo0to1 (saved));
    };
    const auto childFor = [&] (size_t index, const juce::ValueTree& child)
    {
        given[index] = true;
        return juce::ValueTree (paramType, { { idProperty, juce::String (params::ids[index]) }, { valueProperty, valueFor (index, child) } });
    };

    for (const auto& child : restored)
    {
        const auto id = child.getProperty (idProperty).toString();
        const auto known = std::find_if (params::ids.begin(), params::ids.end(), [&] (const char* p) { return id == p; });
        if (known == params::ids.end())
        {
            auto kept = firstOfEachProperty (child);
            for (const auto& grandchild : child)
                kept.appendChild (grandchild.createCopy(), nullptr);
            tree.appendChild (kept, nullptr);
        }
        else if (const auto index = (size_t) (known - params::ids.begin()); ! given[index])
            tree.appendChild (childFor (index, child), nullptr);
    }
    for (size_t index = 0; index < params::count; ++index)
        if (! given[index])
            tree.appendChild (childFor (index, {}), nullptr);
    return tree;
}

bool Halvorine::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    auto monoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };
    return monoOrStereo (layouts.getMainInputChannelSet()) && monoOrStereo (layouts.getMainOutputChannelSet());
}
