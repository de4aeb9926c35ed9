#pragma once

#include "ChoiceMemory.h"
#include "analysis/InputAnalysis.h"
#include "dsp/DcBlocker.h"
#include "engines/BloomEngine.h"
#include "engines/DroneEngine.h"
#include "engines/GhostEngine.h"
#include "engines/GlitchEngine.h"
#include "engines/PitchEvoEngine.h"
#include "EngineLevels.h"
#include "OutputStage.h"
#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>

// The processor the host drives: parameters, the per-sample frame every engine plugs into,
// the final stereo stage, the meters and the saved state.
//
// Threads: the audio thread runs processBlock only; it reads the parameters through their
// atomic raw values and publishes the six meters with atomic stores. Everything else
// (construction, prepare, reset, state, editor) happens while the host is not processing or on
// the message thread, except program changes and state restores, which hosts make from
// threads of their own: those two take turns.
class Halvorine : public juce::AudioProcessor
{
public:
    Halvorine();
    ~Halvorine() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // setStateInformation, saying whether the state was taken: false for one refused (damaged,
    // or not this plug-in's), which leaves every value as it was.
    bool restoreState (const void* data, int sizeInBytes);

    // The voice's make-up gain (about +2.06 dB): the level every engine was voiced at. Kept to
    // the last bit, so renders stay reproducible.
    static constexpr double voiceScale = 1.2677999999999998;
    // The loudest voice the engines hear, 120 dB above full scale: a larger finite sample (a
    // float holds up to 3e38) could overflow the spectral frames' single-precision squares and
    // leave a NaN circling in Bloom's feedback for good.
    static constexpr double loudestVoice = 1e6;
    static constexpr double gainRampSeconds = 0.02;   // input and master: short enough to follow a fader, long enough not to click

    // Reseeds the pitch pattern generator, for reproducible offline renders. The plug-in itself
    // keeps the random seed it was constructed with. Call before prepareToPlay.
    void seedPitchPatterns (juce::int64 seed) { evo.seed (seed); }

    juce::AudioProcessorValueTreeState apvts;

    // Written by the audio thread once per block (the block's peak), read by the meters.
    std::atomic<float> inputPeak { 0.0f }, bloomPeak { 0.0f }, dronePeak { 0.0f },
                       glitchPeak { 0.0f }, evoPeak { 0.0f }, ghostPeak { 0.0f };

private:
    DcBlocker dcBlocker;   // the voice without its offset, before the analysis and the engines
    InputAnalysis analysis;
    DroneEngine drone;
    BloomEngine bloom;
    GlitchEngine glitch;
    GhostEngine ghost;
    PitchEvoEngine evo;
    OutputStage output;
    EngineLevels levels;
    LinearRamp<float> inputGain, masterGain;   // 20 ms ramps, in single precision like the host buffer
    std::array<std::atomic<float>*, params::count> raw {};
    ChoiceMemory lastChoice;
    std::atomic<int> currentProgram { 0 };   // the factory preset chosen last, saved with the state
    // A program change and a state restore, one at a time. Recursive: a program's values reach
    // the host while it is held, and a host may answer by choosing the program again.
    std::recursive_mutex programOrState;
    inline static const juce::Identifier programProperty { "program" };   // on the saved state's root
    bool prepared = false;   // a host that processes before preparing gets silence

    // The block loop's stages, in the order they run.
    struct PassSignals;
    struct Peaks { float input = 0, bloom = 0, drone = 0, glitch = 0, evo = 0, ghost = 0; };   // a block's, for the meters
    void followParameters() noexcept;
    void hearVoice (const float* inL, const float* inR, int n, PassSignals& pass, Peaks& peaks) noexcept;
    void renderEngines (PassSignals& pass, int n) noexcept;
    void deliver (const AnalysisEvent& news) noexcept;
    void mixToOutput (PassSignals& pass, int n, float* outL, float* outR, Peaks& peaks) noexcept;
    void publishPeaks (const Peaks& peaks) noexcept;

    void startAfresh() noexcept;   // the frame's own state: levels, gains, choices
    void handOverChoice (int parameter, int index) noexcept;
    juce::ValueTree completeRestoredTree (const juce::ValueTree& restored) const;
    std::optional<int> savedProgram (const juce::ValueTree& tree) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Halvorine)
};
