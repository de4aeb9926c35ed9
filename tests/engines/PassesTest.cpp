// Every engine run in passes of up to the engines' pass length (128 samples), as the processor runs it, gives the very samples
// it gives one sample at a time, whatever the passes' lengths and wherever a change falls.

#include "engines/BloomEngine.h"
#include "engines/DroneEngine.h"
#include "engines/GhostEngine.h"
#include "engines/GlitchEngine.h"
#include "engines/PitchEvoEngine.h"
#include "support/SungVowel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int length = 96000;   // two seconds

    // Runs a fresh engine over the sung phrase twice: a sample at a time, and in passes of random
    // lengths (1 to the pass length) that end where a change falls. change (engine, sample) makes the changes
    // a host or the analysis would make before that sample (at the samples in `changes`);
    // run (engine, voice, left, right, n) runs n samples; setUp (engine) comes before prepare.
    template <typename Engine, typename Change, typename Run>
    void expectPassesMatchSamples (const std::string& what, std::vector<int> changes, Change&& change, Run&& run,
                                   void (*setUp) (Engine&) = [] (Engine&) {})
    {
        auto voice = SungVowel::phrase (rate);
        std::vector<double> input (length);
        for (auto& x : input)
            x = voice.next();

        const auto changesAt = [&] (int i) { return std::binary_search (changes.begin(), changes.end(), i); };
        const auto nextChange = [&] (int i)
        {
            const auto next = std::upper_bound (changes.begin(), changes.end(), i);
            return next == changes.end() ? length : *next;
        };
        std::sort (changes.begin(), changes.end());

        std::vector<double> oneL (length), oneR (length), passL (length), passR (length);
        Engine one, passes;
        setUp (one);
        setUp (passes);
        one.prepare (rate);
        passes.prepare (rate);

        for (int i = 0; i < length; ++i)
        {
            if (changesAt (i))
                change (one, i);
            run (one, &input[(size_t) i], &oneL[(size_t) i], &oneR[(size_t) i], 1);
        }

        std::mt19937 random (3);
        std::uniform_int_distribution<int> passLength (1, maxPass);
        for (int i = 0; i < length;)
        {
            if (changesAt (i))
                change (passes, i);
            const int n = std::min ({ passLength (random), length - i, nextChange (i) - i });
            run (passes, &input[(size_t) i], &passL[(size_t) i], &passR[(size_t) i], n);
            i += n;
        }

        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (oneL[(size_t) i], passL[(size_t) i]) << what << ", left, sample " << i;
            ASSERT_EQ (oneR[(size_t) i], passR[(size_t) i]) << what << ", right, sample " << i;
        }
    }

    // Every `period` samples from 0.
    std::vector<int> every (int period, std::vector<int> also = {})
    {
        for (int i = 0; i < length; i += period)
            also.push_back (i);
        return also;
    }
}

TEST (Passes, bloomInEveryTextureAcrossAModeAndTextureChange)
{
    for (int texture = 0; texture < 5; ++texture)
        expectPassesMatchSamples<BloomEngine> (
            "Bloom, texture " + std::to_string (texture), { 0, 30001 },
            [texture] (BloomEngine& e, int i)
            {
                e.setMode (i == 0 ? 1 : 4);                       // a glide of the voice level and comb
                e.setTexture (i == 0 ? texture : (texture + 1) % 5);
            },
            [] (BloomEngine& e, const double* x, double* l, double* r, int n) { e.processUnsaturated (x, l, r, n); });
}

TEST (Passes, droneWithNotesTicksAndAModeChange)
{
    for (int mode : { 0, 2 })   // without and with the saw layer
        expectPassesMatchSamples<DroneEngine> (
            "Drone, mode " + std::to_string (mode), every (512, every (960, { 40003 })),
            [mode] (DroneEngine& e, int i)
            {
                e.setMode (i >= 40003 ? 3 : mode);
                if (i % 512 == 0)
                    e.setNote (57.0 + (i / 512) % 7);
                if (i % 960 == 0)
                    e.setDynamics (0.3 + 0.1 * ((i / 960) % 5), 0.2 + 0.15 * ((i / 960) % 4));
            },
            [] (DroneEngine& e, const double*, double* l, double* r, int n) { e.process (l, r, n); });
}

TEST (Passes, glitchInEveryModeAcrossAModeChange)
{
    for (int mode = 0; mode < 5; ++mode)
        expectPassesMatchSamples<GlitchEngine> (
            "Glitch, mode " + std::to_string (mode), { 0, 50007 },
            [mode] (GlitchEngine& e, int i) { e.setMode (i == 0 ? mode : (mode + 2) % 5); },
            [] (GlitchEngine& e, const double* x, double* l, double* r, int n) { e.process (x, l, r, n); });
}

TEST (Passes, pitchEvoWithNotesAndOctavesSwitchedOnAndOff)
{
    expectPassesMatchSamples<PitchEvoEngine> (
        "Pitch Evo", every (512, { 30011, 60013 }),
        [] (PitchEvoEngine& e, int i)
        {
            if (i == 0)
                e.setLoudness (1.0);   // the shortest wait between chords
            if (i == 0 || i == 30011 || i == 60013)
                e.setMode (i == 30011 ? 2 : 0);   // octaves from the second change to the third
            if (i % 512 == 0)
                e.hearNote (55 + (i / 512) % 9);
        },
        [] (PitchEvoEngine& e, const double*, double* l, double* r, int n) { e.process (l, r, n); },
        [] (PitchEvoEngine& e) { e.seed (11); });   // the chords of its first retune come from the seed
}

TEST (Passes, ghostWithTicksAndAModeChange)
{
    expectPassesMatchSamples<GhostEngine> (
        "Ghost", every (960, { 20011 }),
        [] (GhostEngine& e, int i)
        {
            if (i == 20011)
                e.setMode (4);
            if (i % 960 == 0)
                e.setLoudness (0.2 + 0.2 * ((i / 960) % 4));
        },
        [] (GhostEngine& e, const double* x, double* l, double* r, int n)
        {
            e.processUnsaturated (x, l, n);
            std::copy (l, l + n, r);
        });
}

