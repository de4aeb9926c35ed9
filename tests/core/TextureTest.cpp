// The sound alone, against the processor that wraps it: the same samples and peaks for the same
// voice, parameters and blocks; and what it does with its buffers.

#include "core/Halvorine.h"
#include "core/Texture.h"
#include "support/Parameters.h"
#include "support/SungVowel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double rate = 44100;

    // A stereo voice whose sides differ: the phrase on the left, a fifth of it and a slow sine on
    // the right.
    struct Voice
    {
        SungVowel sung = SungVowel::phrase (rate);
        long at = 0;
        struct Sides { float left, right; };
        Sides next()
        {
            const double x = sung.next();
            const double t = (double) at++ / rate;
            return { (float) x, (float) (0.2 * x + 0.1 * std::sin (2 * M_PI * 3 * t)) };
        }
    };

    // Block lengths that cross passes and blocks in every way: one sample, odd ones, longer
    // than a pass, long ones.
    constexpr int blocks[] = { 512, 1, 37, 129, 4096, 64, 1000, 128, 3 };

    // What changes between blocks: a choice, a level and both gains, each through the host's
    // parameter for the processor and as the table holds it for the sound.
    struct Change { int block; int parameter; float value; };
    constexpr Change changes[] = { { 3, params::bloomMode, 4 }, { 5, params::evoPattern, 2 }, { 6, params::input, -7.5f },
                                   { 9, params::droneLevel, 12.3f }, { 12, params::master, -3 }, { 14, params::ghostMode, 5 },
                                   { 20, params::glitchMode, 2.9f }, { 22, params::bloomLevel, 0 } };
}

TEST (Texture, soundsSampleForSampleAsTheProcessorThatWrapsIt)
{
    for (const bool monoIn : { false, true })
    {
        SCOPED_TRACE (monoIn ? "mono in" : "stereo in");
        Halvorine processor;
        if (monoIn)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            ASSERT_TRUE (processor.setBusesLayout (layout));
        }
        setParameter (processor, "evo_level", 70);
        processor.seedPitchPatterns (9);
        processor.setRateAndBufferSizeDetails (rate, 4096);
        processor.prepareToPlay (rate, 4096);

        TextureParameters parameters;
        parameters[params::evoLevel] = params::held (params::evoLevel, 70);
        Texture texture;
        texture.seedPitchPatterns (9);
        texture.prepare (rate, 4096, parameters);

        Voice voice;
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        std::vector<float> left (4096), right (4096);
        for (int b = 0; b < 30; ++b)
        {
            for (const auto& c : changes)
                if (c.block == b)
                {
                    setParameter (processor, params::ids[(size_t) c.parameter], c.value);
                    parameters[c.parameter] = params::held (c.parameter, c.value);
                }

            const int n = blocks[b % std::size (blocks)];
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
            for (int i = 0; i < n; ++i)
            {
                const auto [l, r] = voice.next();
                block.setSample (0, i, l);
                block.setSample (1, i, monoIn ? 0.0f : r);   // a mono bus has no second input
                left[(size_t) i] = l;
                right[(size_t) i] = r;
            }
            processor.processBlock (block, midi);
            const auto peaks = texture.process (left.data(), monoIn ? left.data() : right.data(), left.data(), right.data(), n, parameters);

            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (left[(size_t) i], block.getSample (0, i)) << "block " << b << ", sample " << i;
                ASSERT_EQ (right[(size_t) i], block.getSample (1, i)) << "block " << b << ", sample " << i;
            }
            EXPECT_EQ (peaks.input, processor.inputPeak.load());
            EXPECT_EQ (peaks.bloom, processor.bloomPeak.load());
            EXPECT_EQ (peaks.drone, processor.dronePeak.load());
            EXPECT_EQ (peaks.glitch, processor.glitchPeak.load());
            EXPECT_EQ (peaks.evo, processor.evoPeak.load());
            EXPECT_EQ (peaks.ghost, processor.ghostPeak.load());
        }
    }
}

TEST (Texture, beforePrepareItIsSilentAndShowsNoPeaks)
{
    Texture texture;
    std::vector<float> in (64, 0.5f), left (64, 1.0f), right (64, 1.0f);
    const auto peaks = texture.process (in.data(), in.data(), left.data(), right.data(), 64, {});
    EXPECT_EQ (left, std::vector<float> (64, 0.0f));
    EXPECT_EQ (right, std::vector<float> (64, 0.0f));
    EXPECT_EQ (peaks.input, 0.0f);
    EXPECT_EQ (peaks.ghost, 0.0f);
}

// In place or apart, with or without a right output: the left side is the same.
TEST (Texture, writesTheSameLeftInPlaceApartAndWithoutARightOutput)
{
    constexpr int n = 3000;
    std::vector<float> voice (n);
    SungVowel sung = SungVowel::phrase (rate);
    for (auto& x : voice)
        x = (float) sung.next();

    const auto play = [&] (bool inPlace, bool right)
    {
        Texture texture;
        texture.seedPitchPatterns (2);
        texture.prepare (rate, 512, {});
        std::vector<float> inL = voice, inR = voice, outL (n), outR (n);
        float* l = inPlace ? inL.data() : outL.data();
        float* r = inPlace ? inR.data() : outR.data();
        for (int start = 0; start < n; start += 300)
            texture.process (inL.data() + start, inR.data() + start, l + start, right ? r + start : nullptr, 300, {});
        return std::vector<float> (l, l + n);
    };

    const auto reference = play (false, true);
    EXPECT_EQ (play (true, true), reference);
    EXPECT_EQ (play (false, false), reference);
    EXPECT_GT (*std::max_element (reference.begin(), reference.end()), 0.01f);
}
