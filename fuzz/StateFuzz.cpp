// Arbitrary bytes as a saved state: restored into a prepared processor, a block processed, the
// state saved again. Nothing crashes, every parameter stays a number within its range, and the
// state the plug-in wrote reads back into a fresh processor as the same values and bytes.

#include "FuzzCheck.h"
#include "core/Halvorine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace
{
    struct Processors
    {
        juce::ScopedJuceInitialiser_GUI juce;
        Halvorine restored, again;
        juce::AudioBuffer<float> block { 2, 64 };
        juce::MidiBuffer midi;

        Processors()
        {
            restored.prepareToPlay (48000, 64);
        }
    };

    std::array<float, params::count> values (Halvorine& p)
    {
        std::array<float, params::count> v {};
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = p.apvts.getRawParameterValue (params::ids[i])->load();
        return v;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto& p = *new Processors();   // never deleted: JUCE's shutdown must not run among static destructors
    p.restored.setStateInformation (data, (int) std::min<std::size_t> (size, 1 << 24));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            p.block.setSample (ch, i, 0.25f * std::sin (0.1f * (float) i));
    p.restored.processBlock (p.block, p.midi);

    const auto restored = values (p.restored);
    for (size_t i = 0; i < params::count; ++i)
    {
        const auto range = p.restored.apvts.getParameter (params::ids[i])->getNormalisableRange();
        FUZZ_EXPECT (std::isfinite (restored[i]) && restored[i] >= range.start && restored[i] <= range.end,
                     "%s = %g", params::ids[i], (double) restored[i]);
    }

    juce::MemoryBlock saved, savedAgain;
    p.restored.getStateInformation (saved);
    p.again.setStateInformation (saved.getData(), (int) saved.getSize());
    p.again.getStateInformation (savedAgain);
    const auto readBack = values (p.again);
    for (size_t i = 0; i < params::count; ++i)
        FUZZ_EXPECT (readBack[i] == restored[i], "%s saved as %.9g read back as %.9g", params::ids[i],
                     (double) restored[i], (double) readBack[i]);
    FUZZ_EXPECT (savedAgain == saved, "a saved state read back and saved again to other bytes");
    FUZZ_EXPECT (p.again.getCurrentProgram() == p.restored.getCurrentProgram(), "the program read back as %d, not %d",
                 p.again.getCurrentProgram(), p.restored.getCurrentProgram());
    return 0;
}
