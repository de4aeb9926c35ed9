// Arbitrary bytes as the state of the built VST3 bundle's component, handed to it as a host
// does (JUCE's VST3 host, the bytes in its saved XML). The wrapper splits off what it appends
// ([plug-in state][int64 0][private section][int64 section size]["JUCEPrivateData"]) and gives
// the rest to the plug-in. Nothing crashes, every parameter (the wrapper's bypass and program
// change included) stays within 0..1, and the state the bundle then saves reads back into a
// second instance as the same values.
//
// The bundle is built with the same instrumentation as this target, so the search sees into
// the wrapper's code as well as the plug-in's.

#include "FuzzCheck.h"
#include "support/Vst3Bundle.h"
#include "support/SavedState.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }   // JUCE's Linux message loop

namespace
{
    struct Host
    {
        juce::ScopedJuceInitialiser_GUI juce;
        Vst3Bundle bundle;
        std::unique_ptr<juce::AudioPluginInstance> restored, again;
        std::unique_ptr<SavedState> saved;   // what the host saves, around which each input is put
        juce::AudioBuffer<float> block { 2, 64 };
        juce::MidiBuffer midi;

        Host()
        {
            FUZZ_EXPECT (bundle.found(), "no VST3 bundle at %s", HALVORINE_VST3_PATH);
            restored = load();
            again = load();
            saved = std::make_unique<SavedState> (save (*restored));
            FUZZ_EXPECT (saved->found(), "the host's saved state holds no component state");
        }

        std::unique_ptr<juce::AudioPluginInstance> load()
        {
            juce::String error;
            auto p = bundle.load (48000, 64, error);
            FUZZ_EXPECT (p != nullptr, "the bundle did not load: %s", error.toRawUTF8());
            return p;
        }

        // Parameter changes reach a VST3 in its process calls, and the host's controller in
        // messages.
        void process (juce::AudioPluginInstance& p)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    block.setSample (ch, i, 0.25f * std::sin (0.1f * (float) i));
            p.processBlock (block, midi);
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        }

        juce::MemoryBlock save (juce::AudioPluginInstance& p)
        {
            process (p);
            juce::MemoryBlock bytes;
            p.getStateInformation (bytes);
            return bytes;
        }

        void restore (juce::AudioPluginInstance& p, const juce::MemoryBlock& bytes)
        {
            p.setStateInformation (bytes.getData(), (int) bytes.getSize());
            process (p);
        }
    };

    std::vector<float> values (juce::AudioPluginInstance& p)
    {
        std::vector<float> v;
        for (auto* parameter : p.getParameters())
            v.push_back (parameter->getValue());
        return v;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto& host = *new Host();   // never deleted: JUCE's shutdown must not run among static destructors
    host.restore (*host.restored, host.saved->wrap (juce::MemoryBlock (data, size)));

    const auto restored = values (*host.restored);
    for (size_t i = 0; i < restored.size(); ++i)
        FUZZ_EXPECT (std::isfinite (restored[i]) && restored[i] >= 0 && restored[i] <= 1, "%s = %g",
                     host.restored->getParameters()[(int) i]->getName (64).toRawUTF8(), (double) restored[i]);

    host.restore (*host.again, host.save (*host.restored));
    const auto readBack = values (*host.again);
    for (size_t i = 0; i < restored.size(); ++i)
        FUZZ_EXPECT (readBack[i] == restored[i], "%s saved as %.9g read back as %.9g",
                     host.restored->getParameters()[(int) i]->getName (64).toRawUTF8(), (double) restored[i],
                     (double) readBack[i]);
    return 0;
}
