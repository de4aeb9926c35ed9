// A mode switch is heard as a glide of its engine's own length. Observed on the output: the same
// switch made again exactly that many samples later changes no output sample (the glide is over,
// every gliding value sits on its target, and a glide to where a value already is goes nowhere),
// while made one sample earlier it does (one step was still to go, and the glide starts again
// from there). A jump would be over after one sample, a longer glide would still be moving.
//
// The lengths, by hand: Bloom glides its voice level, comb delay and comb gain over 0.3 s; the
// Drone's chord glides to a note over its mode's time (Cluster 300 ms, Razor 1200 ms), a switch
// waiting for the next note; the taps of the Glitch and the Ghost glide over 20 ms. Every length
// is the whole samples of that time at the rate. Pitch Evo's glide follows a chord change of
// its own timing and is not a switch that can be made again: its own tests cover it.

#include "engines/BloomEngine.h"
#include "engines/DroneEngine.h"
#include "engines/GhostEngine.h"
#include "engines/GlitchEngine.h"
#include "support/SungVowel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
    // The outputs (left, then right) of `seconds` of the sung phrase through `engine`, with
    // `setUp` made before the first sample, `change` made before sample `at`, and made again
    // before sample `again` if given.
    template <typename Engine, typename SetUp, typename Change, typename Process>
    std::vector<double> play (double rate, double seconds, SetUp setUp, long at, Change change,
                              std::optional<long> again, Process process)
    {
        auto voice = SungVowel::phrase (rate);
        Engine engine;
        engine.prepare (rate);
        setUp (engine);

        const auto samples = (long) (seconds * rate);
        std::vector<double> left ((size_t) samples), right ((size_t) samples);
        for (long n = 0; n < samples; ++n)
        {
            if (n == at || (again && n == *again))
                change (engine);
            process (engine, voice.next(), left[(size_t) n], right[(size_t) n]);
        }
        left.insert (left.end(), right.begin(), right.end());
        return left;
    }

    struct Row
    {
        const char* what;
        double rate;
        long at;          // the sample the switch is made before
        long glide;       // its length in samples, by hand
        std::function<std::vector<double> (long at, std::optional<long> again)> play;   // the switch before `at` (none if -1)
    };

    const auto stereo = [] (auto& e, double x, double& l, double& r) { e.process (x, l, r); };
    const auto synth = [] (auto& e, double, double& l, double& r) { e.process (l, r); };
    const auto mono = [] (auto& e, double x, double& l, double& r) { l = r = e.process (x); };
    const auto nothing = [] (auto&) {};

    std::vector<Row> rows()
    {
        std::vector<Row> table;
        for (const double rate : { 44100.0, 48000.0 })
        {
            const auto after = [rate] (double seconds) { return (long) (seconds * rate); };
            const auto glideOf = [rate] (double seconds) { return (long) std::floor (seconds * rate); };

            table.push_back ({ "Bloom: Dark Cave to Glass", rate, after (0.5), glideOf (0.3), [=] (long at, std::optional<long> again)
            {
                return play<BloomEngine> (rate, 1.0, nothing, at, [] (auto& e) { e.setMode (4); }, again, stereo);
            } });
            table.push_back ({ "Bloom: Glass to Organ", rate, after (0.6), glideOf (0.3), [=] (long at, std::optional<long> again)
            {
                return play<BloomEngine> (rate, 1.1, [] (auto& e) { e.setMode (4); }, at, [] (auto& e) { e.setMode (3); }, again, stereo);
            } });
            table.push_back ({ "Drone: Cluster, then a note", rate, after (0.2), glideOf (0.3), [=] (long at, std::optional<long> again)
            {
                return play<DroneEngine> (rate, 0.7, [] (auto& e) { e.setNote (57); e.setMode (1); }, at,
                                          [] (auto& e) { e.setNote (64); }, again, synth);
            } });
            table.push_back ({ "Drone: Razor, then a note", rate, after (0.2), glideOf (1.2), [=] (long at, std::optional<long> again)
            {
                return play<DroneEngine> (rate, 1.6, [] (auto& e) { e.setNote (57); e.setMode (3); }, at,
                                          [] (auto& e) { e.setNote (50); }, again, synth);
            } });
            table.push_back ({ "Glitch: Granular to Bug", rate, after (1.0), glideOf (0.02), [=] (long at, std::optional<long> again)
            {
                return play<GlitchEngine> (rate, 1.2, nothing, at, [] (auto& e) { e.setMode (2); }, again, stereo);
            } });
            table.push_back ({ "Glitch: Frozen to Static", rate, after (1.0), glideOf (0.02), [=] (long at, std::optional<long> again)
            {
                return play<GlitchEngine> (rate, 1.2, [] (auto& e) { e.setMode (3); }, at, [] (auto& e) { e.setMode (4); }, again, stereo);
            } });
            table.push_back ({ "Ghost: Short Shimmer to Rhythmic Pulse", rate, after (1.6), glideOf (0.02), [=] (long at, std::optional<long> again)
            {
                return play<GhostEngine> (rate, 1.8, [] (auto& e) { e.setMode (1); }, at, [] (auto& e) { e.setMode (2); }, again, mono);
            } });
            table.push_back ({ "Ghost: Chorus Thicken to Stutter Glitch", rate, after (0.5), glideOf (0.02), [=] (long at, std::optional<long> again)
            {
                return play<GhostEngine> (rate, 0.7, [] (auto& e) { e.setMode (4); }, at, [] (auto& e) { e.setMode (5); }, again, mono);
            } });
        }
        return table;
    }

    std::string where (const Row& row, size_t index, size_t samples)
    {
        return std::string (row.what) + " at " + std::to_string ((int) row.rate) + " Hz, " + (index < samples ? "left" : "right")
               + " sample " + std::to_string (index % samples);
    }
}

TEST (ModeSwitch, isHeardAsAGlideOfItsEnginesOwnLength)
{
    for (const auto& row : rows())
    {
        const auto once = row.play (row.at, std::nullopt);
        const auto samples = once.size() / 2;
        ASSERT_GT ((long) samples, row.at + row.glide + 1000) << row.what;

        // The switch is heard at all: the output differs from the engine left as it was.
        EXPECT_NE (row.play (-1, std::nullopt), once) << row.what << ": the switch changes nothing";

        // Made again when the glide is over: every sample as before.
        const auto afterTheGlide = row.play (row.at, row.at + row.glide);
        for (size_t i = 0; i < once.size(); ++i)
            ASSERT_EQ (afterTheGlide[i], once[i]) << where (row, i, samples) << ": the glide was not over after " << row.glide << " samples";

        // Made again one sample before: the output moves, and not before that sample.
        const auto beforeTheEnd = row.play (row.at, row.at + row.glide - 1);
        bool moved = false;
        for (size_t i = 0; i < once.size(); ++i)
        {
            if ((long) (i % samples) < row.at + row.glide - 1)
            {
                ASSERT_EQ (beforeTheEnd[i], once[i]) << where (row, i, samples);
            }
            moved = moved || beforeTheEnd[i] != once[i];
        }
        EXPECT_TRUE (moved) << row.what << ": the glide was over one sample before its length";
    }
}
