#pragma once

#include "ParameterLayout.h"
#include "Texture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

// The processor the host drives: JUCE's face of the sound (a Texture), with the parameters, the
// programs, the buses, the meters, the editor and the saved state.
//
// Threads: the audio thread runs processBlock only; it reads the parameters through their
// atomic raw values, hands them to the sound and publishes the six meters with atomic stores.
// Everything else (construction, prepare, reset, state, editor) happens while the host is not
// processing or on the message thread, except program changes and state restores, which hosts
// make from threads of their own: those two take turns.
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

    // Reseeds the pitch pattern generator, for reproducible offline renders. The plug-in itself
    // keeps the random seed it was constructed with. Call before prepareToPlay.
    void seedPitchPatterns (int64_t seed) { texture.seedPitchPatterns (seed); }

    juce::AudioProcessorValueTreeState apvts;

    // Written by the audio thread once per block (the block's peak), read by the meters.
    std::atomic<float> inputPeak { 0.0f }, bloomPeak { 0.0f }, dronePeak { 0.0f },
                       glitchPeak { 0.0f }, evoPeak { 0.0f }, ghostPeak { 0.0f };

private:
    Texture texture;
    std::array<std::atomic<float>*, params::count> raw {};
    std::atomic<int> currentProgram { 0 };   // the factory preset chosen last, saved with the state
    // A program change and a state restore, one at a time. Recursive: a program's values reach
    // the host while it is held, and a host may answer by choosing the program again.
    std::recursive_mutex programOrState;
    inline static const juce::Identifier programProperty { "program" };   // on the saved state's root

    TextureParameters currentParameters() const noexcept;   // the raw values, as they stand
    void publishPeaks (const Texture::Peaks& peaks) noexcept;
    juce::ValueTree completeRestoredTree (const juce::ValueTree& restored) const;
    std::optional<int> savedProgram (const juce::ValueTree& tree) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Halvorine)
};
