// The factory presets: complete, valid sets of the fourteen values, the first the defaults,
// chosen through the host's program interface, each making a sound from a voice.

#include "core/Halvorine.h"
#include "core/Presets.h"
#include "support/PlayVoice.h"
#include "support/SungVowel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
    float plainValue (Halvorine& p, size_t index)
    {
        auto* parameter = p.apvts.getParameter (params::ids[index]);
        return parameter->convertFrom0to1 (parameter->getValue());
    }
}

TEST (Presets, theFirstIsTheDefaultsAndEveryOneIsACompleteValidSet)
{
    Halvorine p;
    std::set<std::string> names;
    for (const auto& preset : factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        EXPECT_FALSE (std::string (preset.name).empty());
        EXPECT_TRUE (names.insert (preset.name).second) << "names are unique";
        for (size_t i = 0; i < params::ids.size(); ++i)
        {
            // In range and on the parameter's grid (a whole index for a choice): what the host
            // would store is the value itself.
            auto* parameter = p.apvts.getParameter (params::ids[i]);
            EXPECT_EQ (parameter->convertFrom0to1 (parameter->convertTo0to1 (preset.values[i])), preset.values[i])
                << params::ids[i];
        }
    }

    for (size_t i = 0; i < params::ids.size(); ++i)
    {
        auto* parameter = p.apvts.getParameter (params::ids[i]);
        EXPECT_EQ (factoryPresets[0].values[i], parameter->convertFrom0to1 (parameter->getDefaultValue())) << params::ids[i];
    }
}

TEST (Presets, choosingAProgramSetsAllItsValues)
{
    ASSERT_EQ (Halvorine().getNumPrograms(), (int) factoryPresets.size());
    for (int program = 0; program < (int) factoryPresets.size(); ++program)
    {
        SCOPED_TRACE (program);
        Halvorine p;
        // Start from values no preset holds, so every one must be set.
        for (size_t i = 0; i < params::ids.size(); ++i)
            p.apvts.getParameter (params::ids[i])->setValueNotifyingHost (0.37f);

        p.setCurrentProgram (program);
        EXPECT_EQ (p.getCurrentProgram(), program);
        EXPECT_EQ (p.getProgramName (program), factoryPresets[(size_t) program].name);
        for (size_t i = 0; i < params::ids.size(); ++i)
            EXPECT_EQ (plainValue (p, i), factoryPresets[(size_t) program].values[i]) << params::ids[i];
    }
}

TEST (Presets, aProgramOutsideTheListChangesNothing)
{
    Halvorine p;
    p.setCurrentProgram (3);
    for (int outside : { -1, (int) factoryPresets.size(), 1000 })
    {
        p.setCurrentProgram (outside);
        EXPECT_EQ (p.getCurrentProgram(), 3);
        EXPECT_EQ (p.getProgramName (outside), "");
        for (size_t i = 0; i < params::ids.size(); ++i)
            EXPECT_EQ (plainValue (p, i), factoryPresets[3].values[i]) << params::ids[i];
    }
}

// Three seconds of a sung phrase through each preset: finite, within the limiter's ceiling
// (0.98 of full scale, times the master gain), and well above silence while the voice sings.
TEST (Presets, everyPresetSoundsFromAVoice)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512, blocks = 3 * (int) rate / block;
    for (int program = 0; program < (int) factoryPresets.size(); ++program)
    {
        SCOPED_TRACE (factoryPresets[(size_t) program].name);
        Halvorine p;
        p.setCurrentProgram (program);
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);
        auto voice = SungVowel::phrase (rate);
        double energy = 0.0;
        float peak = 0.0f;
        bool finite = true;
        const float ceiling = 0.98f * std::pow (10.0f, factoryPresets[(size_t) program].values[params::master] / 20.0f);
        playThrough (p, (long) blocks * block, block, [&] { return voice.next(); }, [&] (const auto& heard, long first)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < heard.getNumSamples(); ++i)
                {
                    const float y = heard.getSample (c, i);
                    finite = finite && std::isfinite (y);
                    peak = std::max (peak, std::abs (y));
                    if (first >= (long) (blocks / 3) * block)
                        energy += (double) y * y;
                }
        });
        EXPECT_TRUE (finite);
        EXPECT_LE (peak, ceiling * 1.0001f);
        const double rms = std::sqrt (energy / (2.0 * (blocks - blocks / 3) * block));
        EXPECT_GT (20.0 * std::log10 (rms), -30.0);
    }
}
