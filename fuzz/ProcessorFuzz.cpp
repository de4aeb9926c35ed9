// The processor driven by a fuzz-chosen sequence of what hosts do: prepares (any rate from 1 Hz
// to 400 kHz, blocks of 1 to 4096), blocks of arbitrary samples (NaN, infinities, denormals,
// full scale and any other bit pattern), parameter changes and program changes. Every output
// sample is finite and within the limiter's ceiling times the loudest master gain set.
//
// Each input is read as a list of commands, one byte naming the command and the bytes after
// it its arguments; an input that runs out ends the list. Rates above 400 kHz are left to the
// tests: a few megahertz of ten-second lines take gigabytes.

#include "FuzzCheck.h"
#include "core/Halvorine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    struct Reader
    {
        const std::uint8_t* data;
        std::size_t size, at = 0;

        bool more() const { return at < size; }
        std::uint8_t byte() { return at < size ? data[at++] : 0; }
        int half()
        {
            const int high = byte();
            return high << 8 | byte();
        }
        std::uint32_t word()
        {
            std::uint32_t w = 0;
            for (int i = 0; i < 4; ++i)
                w = w << 8 | byte();
            return w;
        }
    };

    // A sample: mostly the special values a damaged input brings, else any float's bits.
    float sample (Reader& in)
    {
        static constexpr float special[] { 0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, -1e-45f, 1e30f, -3.4e38f,
                                           INFINITY, -INFINITY, NAN, 0.5f, 1e-7f, 2.0f, 1e6f, 0.999f };
        const auto kind = in.byte();
        if (kind < 192)
            return special[kind % 16];
        const auto bits = in.word();
        float x;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    }

    double masterGain (Halvorine& p)
    {
        return std::pow (10.0, p.apvts.getRawParameterValue ("master")->load() / 20.0);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI();   // never deleted: JUCE's shutdown must not run among static destructors
    juce::ignoreUnused (juce);
    static constexpr double rates[] { 1, 7, 100, 1000, 8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000 };

    // One processor for every input, set back to its defaults and prepared afresh for each:
    // making one takes longer than most inputs run.
    static auto& p = *new Halvorine();
    static const auto defaults = [] { juce::MemoryBlock m; p.getStateInformation (m); return m; }();
    p.setStateInformation (defaults.getData(), (int) defaults.getSize());
    Reader in { data, size };
    int blockSize = 512;
    double rate = 48000;
    p.releaseResources();
    p.seedPitchPatterns (1);
    p.prepareToPlay (rate, blockSize);
    // The master gain ramps from value to value: the loudest it held when a block began or the
    // processor was prepared (where its ramp starts afresh) bounds it.
    double loudestMaster = std::max (1.0, masterGain (p));
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;

    for (int command = 0; command < 64 && in.more(); ++command)
    {
        switch (in.byte() % 4)
        {
            case 0:   // prepare
            {
                const auto which = in.byte();
                rate = which < 224 ? rates[which % std::size (rates)] : 1.0 + (double) (in.word() % 400000u);
                blockSize = 1 + in.half() % 4096;
                p.releaseResources();
                p.prepareToPlay (rate, blockSize);
                loudestMaster = std::max (loudestMaster, masterGain (p));   // the gain starts here, wherever it goes next
                break;
            }
            case 1:   // a block, its length up to the one prepared (hosts may send a longer one)
            {
                const int n = 1 + in.half() % std::min (4096, 2 * blockSize);
                const int channels = 1 + in.byte() % 2;
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, n);
                const float first = sample (in), second = sample (in);
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        block.setSample (ch, i, in.more() && in.byte() < 16 ? sample (in) : (i % 2 == 0 ? first : second));
                loudestMaster = std::max (loudestMaster, masterGain (p));
                p.processBlock (block, midi);
                const double bound = 0.98 * loudestMaster + 1e-5;
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                    {
                        const float y = block.getSample (ch, i);
                        FUZZ_EXPECT (std::isfinite (y) && std::abs (y) <= bound, "sample %d of channel %d is %g (bound %g) at %g Hz",
                                     i, ch, (double) y, bound, rate);
                    }
                break;
            }
            case 2:   // a parameter
            {
                auto* parameter = p.apvts.getParameter (params::ids[in.byte() % params::count]);
                parameter->setValueNotifyingHost ((float) in.byte() / 255.0f);
                break;
            }
            default:   // a program
                p.setCurrentProgram (in.byte() % (p.getNumPrograms() + 1));
                break;
        }
    }
    return 0;
}
