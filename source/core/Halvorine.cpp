#include "Halvorine.h"

#include "Presets.h"

#include "dsp/VectorMath.h"
#include "editor/HalvorineEditor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    float gainFromDecibels (float dB) noexcept
    {
        return (float) std::pow (10.0, (double) dB / 20.0);
    }

    // A NaN or infinite input sample would poison every filter, delay line and envelope for
    // good; it counts as silence instead.
    float finiteOrZero (float x) noexcept
    {
        return std::isfinite (x) ? x : 0.0f;
    }
}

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

// Sizes every block for the rate (each prepare clears what it sized), then starts the frame afresh.
void Halvorine::prepareToPlay (double sampleRate, int)
{
    dcBlocker.prepare (sampleRate);
    analysis.prepare (sampleRate);
    drone.prepare (sampleRate);
    bloom.prepare (sampleRate);
    glitch.prepare (sampleRate);
    ghost.prepare (sampleRate);
    evo.prepare (sampleRate);
    output.prepare (sampleRate);
    inputGain.setLength (gainRampSeconds, sampleRate);
    masterGain.setLength (gainRampSeconds, sampleRate);

    startAfresh();
    prepared = true;
}

// The sound as prepareToPlay leaves it, without allocating: every line silent, every engine in
// its first mode (the next block hands the chosen ones over again), the levels fading in. A VST3
// host stopping its processing lands here, as does an LV2 host activating the plug-in.
void Halvorine::reset()
{
    if (! prepared)
        return;

    dcBlocker.reset();
    analysis.reset();
    drone.reset();
    bloom.reset();
    glitch.reset();
    ghost.reset();
    evo.reset();
    output.reset();
    startAfresh();
}

void Halvorine::startAfresh() noexcept
{
    levels.reset();
    inputGain.reset (gainFromDecibels (raw[params::input]->load()));
    masterGain.reset (gainFromDecibels (raw[params::master]->load()));
    lastChoice.reset();
}

void Halvorine::releaseResources() {}

void Halvorine::handOverChoice (int parameter, int index) noexcept
{
    switch (parameter)
    {
        case params::bloomMode:    bloom.setMode (index); break;
        case params::bloomTexture: bloom.setTexture (index); break;
        case params::droneMode:    drone.setMode (index); break;
        case params::glitchMode:   glitch.setMode (index); break;
        case params::evoMode:      evo.setMode (index); break;
        case params::evoPattern:   evo.setPattern (index); break;
        case params::ghostMode:    ghost.setMode (index); break;
        default: break;
    }
}

// One pass's signals, up to maxPass samples each: the voice the engines hear, each engine's
// output before its level, and the analysis's news in the order it came.
struct Halvorine::PassSignals
{
    double voice[maxPass];
    double bloomL[maxPass], bloomR[maxPass];
    double droneL[maxPass], droneR[maxPass];
    double glitchL[maxPass], glitchR[maxPass];
    double evoL[maxPass], evoR[maxPass];
    double ghost[maxPass];   // mono: heard on both sides
    AnalysisEvent events[maxPass];
    int eventCount = 0;
};

namespace
{
    // Cuts the pass [0, n) at each event's sample: render (from, to) for each stretch between
    // them, and deliver (event) before the stretch that starts on its sample.
    template <typename Render, typename Deliver>
    void inStretchesBetween (const AnalysisEvent* events, int count, int n, Render&& render, Deliver&& deliver)
    {
        int from = 0;
        for (int k = 0; k < count; ++k)
        {
            if (events[k].at > from)
            {
                render (from, events[k].at);
                from = events[k].at;
            }
            deliver (events[k]);
        }
        if (n > from)
            render (from, n);
    }
}

// In passes of up to maxPass samples: the voice and its analysis, sample by sample; each engine
// over the pass; then the mix and the final stage, sample by sample. Every input of a pass is
// read before its first output is written, so the buffer can be processed in place.
void Halvorine::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const int channels = buffer.getNumChannels();
    const int numIn = std::min (getTotalNumInputChannels(), channels);
    const int numOut = std::min (getTotalNumOutputChannels(), channels);
    const int numSamples = buffer.getNumSamples();

    if (! prepared || numIn < 1 || numOut < 1)
    {
        buffer.clear();
        publishPeaks ({});
        return;
    }

    followParameters();

    float* outL = buffer.getWritePointer (0);
    float* outR = numOut >= 2 ? buffer.getWritePointer (1) : nullptr;
    const float* inL = outL;
    const float* inR = numIn >= 2 ? buffer.getReadPointer (1) : inL;

    Peaks peaks;
    for (int start = 0; start < numSamples; start += maxPass)
    {
        const int n = std::min (maxPass, numSamples - start);
        PassSignals pass;
        hearVoice (inL + start, inR + start, n, pass, peaks);
        renderEngines (pass, n);
        mixToOutput (pass, n, outL + start, outR != nullptr ? outR + start : nullptr, peaks);
    }
    publishPeaks (peaks);
}

// The block's parameter values: the input and master gains and the engine levels to ramp to,
// and the choices that changed handed over.
void Halvorine::followParameters() noexcept
{
    inputGain.follow (gainFromDecibels (raw[params::input]->load()));
    masterGain.follow (gainFromDecibels (raw[params::master]->load()));

    levels.setTargets ({ raw[params::bloomLevel]->load(), raw[params::droneLevel]->load(),
                         raw[params::glitchLevel]->load(), raw[params::evoLevel]->load(),
                         raw[params::ghostLevel]->load() });

    std::array<float, params::numChoices> choices;
    for (size_t c = 0; c < choices.size(); ++c)
        choices[c] = raw[params::firstChoice + c]->load();
    lastChoice.update (choices, [this] (int parameter, int index) { handOverChoice (parameter, index); });
}

// The voice as the engines hear it (both inputs summed, the input gain and make-up, held within
// the loudest voice, the offset removed), and the analysis's news, sample by sample.
void Halvorine::hearVoice (const float* inL, const float* inR, int n, PassSignals& pass, Peaks& peaks) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const double g = inputGain.next();
        const float sum = finiteOrZero (finiteOrZero (inL[j]) + finiteOrZero (inR[j]));
        const double arriving = std::clamp ((double) sum * 0.5 * g * voiceScale, -loudestVoice, loudestVoice);
        peaks.input = std::max (peaks.input, std::abs ((float) arriving));   // the meter shows the voice as it arrives
        pass.voice[j] = dcBlocker.process (arriving);

        analysis.process (pass.voice[j]);
        if (analysis.hasNews())
            pass.events[pass.eventCount++] = analysis.news (j);
    }
}

// Each engine over the pass. Bloom and the Glitch hear the voice alone; the Drone, Pitch Evo and
// the Ghost run in stretches between the analysis's news, which reaches them before the sample
// it came with, as it would sample by sample. Then the tanh that saturates Bloom's and the
// Ghost's outputs (nothing feeds back from it), all at once.
void Halvorine::renderEngines (PassSignals& pass, int n) noexcept
{
    bloom.processUnsaturated (pass.voice, pass.bloomL, pass.bloomR, n);
    glitch.process (pass.voice, pass.glitchL, pass.glitchR, n);

    inStretchesBetween (pass.events, pass.eventCount, n,
        [&] (int from, int to)
        {
            drone.process (pass.droneL + from, pass.droneR + from, to - from);
            evo.process (pass.evoL + from, pass.evoR + from, to - from);
            ghost.processUnsaturated (pass.voice + from, pass.ghost + from, to - from);
        },
        [&] (const AnalysisEvent& news) { deliver (news); });

    vectormath::tanhSingle (pass.bloomL, pass.bloomL, n);
    vectormath::tanhSingle (pass.bloomR, pass.bloomR, n);
    vectormath::tanhSingle (pass.ghost, pass.ghost, n);
}

void Halvorine::deliver (const AnalysisEvent& news) noexcept
{
    if (news.pitch)
    {
        drone.setNote (news.note);
        evo.hearNote ((int) std::lround (news.note));   // halves away from zero
    }
    if (news.control)
    {
        drone.setDynamics (news.loudness, news.brightness);
        ghost.setLoudness (news.loudness);
        evo.setLoudness (news.loudness);
    }
}

// Each engine at its level, summed; the final stage; the master gain.
void Halvorine::mixToOutput (PassSignals& pass, int n, float* outL, float* outR, Peaks& peaks) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const double ghostOut = GhostEngine::outputCeiling * pass.ghost[j];
        peaks.bloom = std::max (peaks.bloom, std::abs ((float) pass.bloomL[j]));
        peaks.drone = std::max (peaks.drone, std::abs ((float) pass.droneL[j]));
        peaks.glitch = std::max (peaks.glitch, std::abs ((float) pass.glitchL[j]));
        peaks.evo = std::max (peaks.evo, std::abs ((float) pass.evoL[j]));
        peaks.ghost = std::max (peaks.ghost, std::abs ((float) ghostOut));

        const auto gains = levels.next();
        const double lb = gains[EngineLevels::bloom], ld = gains[EngineLevels::drone];
        const double lg = gains[EngineLevels::glitch], le = gains[EngineLevels::evo];
        const double lh = gains[EngineLevels::ghost];
        // The two sides are summed in different orders, Bloom first on the left and the Drone
        // first on the right: the order the engines were voiced with. Floating-point sums in
        // another order differ in their last bits, so every render would change with it.
        const double left = pass.bloomL[j] * lb + pass.droneL[j] * ld + pass.glitchL[j] * lg + pass.evoL[j] * le + ghostOut * lh;
        const double right = pass.droneR[j] * ld + pass.bloomR[j] * lb + pass.glitchR[j] * lg + pass.evoR[j] * le + ghostOut * lh;

        const double m = masterGain.next();
        double limitedL, limitedR;
        output.process (left, right, limitedL, limitedR);
        outL[j] = (float) (limitedL * m);
        if (outR != nullptr)
            outR[j] = (float) (limitedR * m);
    }
}

void Halvorine::publishPeaks (const Peaks& peaks) noexcept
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
