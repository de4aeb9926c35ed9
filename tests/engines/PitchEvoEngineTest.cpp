#include "engines/PitchEvoEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // The samples (0-based) on which a chord change happened: a retune restarts the glides, so
    // right after that sample's process the ramp has exactly one step less than its length.
    std::vector<long> chordChanges (PitchEvoEngine& e, double rate, long samples, double loudness)
    {
        std::vector<long> changes;
        e.setLoudness (loudness);
        for (long n = 0; n < samples; ++n)
        {
            const int steps = (int) (PitchEvoEngine::modes[e.getMode()].glideMs * 0.001 * rate);
            double l, r;
            e.process (l, r);
            if (e.voiceGlide (0).remaining == steps - 1)
                changes.push_back (n + 1);   // as a count of samples since prepare
        }
        return changes;
    }
}

TEST (PitchEvoEngine, isSilentForTheFirst1point2Seconds)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        PitchEvoEngine e;
        e.prepare (rate);
        double peak = 0;
        for (long n = 0; n < (long) (1.5 * rate); ++n)
        {
            double l, r;
            e.process (l, r);
            if (n < (long) (1.2 * rate))
                ASSERT_TRUE (l == 0.0 && r == 0.0) << rate << " Hz, sample " << n;
            else
                peak = std::max (peak, std::abs (l));
        }
        EXPECT_GT (peak, 0.01);
    }
}

TEST (PitchEvoEngine, chordsChangeAtTheEarlyTimesThenPeriodically)
{
    const double rate = 44100;
    struct Case { double loudness; std::vector<double> seconds; };
    for (const auto& c : { Case { 0.0, { 0.2, 2.5, 4.5, 8, 16, 24 } }, Case { 1.0, { 0.2, 2.5, 4, 4.5, 8, 12, 16, 20, 24 } } })
    {
        PitchEvoEngine e;
        e.prepare (rate);
        const auto changes = chordChanges (e, rate, (long) (24.5 * rate), c.loudness);
        std::vector<long> expected { 1 };   // the change of prepare, seen on the first sample
        for (double s : c.seconds)
            expected.push_back ((long) (s * rate));
        EXPECT_EQ (changes, expected) << "loudness " << c.loudness;
    }
}

TEST (PitchEvoEngine, aLouderVoiceEndsAWaitAlreadyBegun)
{
    const double rate = 48000;
    PitchEvoEngine e;
    e.prepare (rate);
    chordChanges (e, rate, (long) (5 * rate), 0.0);   // five seconds into an eight-second wait
    const auto changes = chordChanges (e, rate, (long) rate, 1.0);
    ASSERT_FALSE (changes.empty());
    EXPECT_EQ (changes.front(), 1);   // the count has passed four seconds: the very next sample
}

TEST (PitchEvoEngine, aModeSwitchLeavesTheGlideInProgressAlone)
{
    const double rate = 44100;
    PitchEvoEngine e;
    e.prepare (rate);
    EXPECT_EQ (e.voiceGlide (0).remaining, (int) (1.2 * rate));   // the chord of prepare, over 1200 ms
    EXPECT_EQ (e.voiceGlide (0).current, 110.0);
    const double step = e.voiceGlide (0).step;

    e.setMode (4);   // Slow Drift
    EXPECT_EQ (e.octavePartial(), 0.5);   // the partial at once
    EXPECT_EQ (e.voiceGlide (0).step, step);
    EXPECT_EQ (e.voiceGlide (0).remaining, (int) (1.2 * rate));

    double l, r;
    for (long n = 0; n < (long) (0.2 * rate); ++n)
        e.process (l, r);   // the change at 0.2 s takes the new glide
    EXPECT_EQ (e.voiceGlide (0).remaining, (int) (3.0 * rate) - 1);
}

TEST (PitchEvoEngine, voiceZeroIsHeardAloneFirstOnBothSides)
{
    // Every voice excites its loop from the start, but only voice 0's echo (1.2 s) returns before
    // voice 1's (1.8 s): in between, the left hears it at full weight and the right at 0.2,
    // through the same low-pass. A sine starts at phase zero, so the first sound to enter the
    // line is sample 1's; read before write adds one sample to the echo time.
    for (double rate : { 44100.0, 48000.0 })
    {
        PitchEvoEngine e;
        e.seed (7);
        e.prepare (rate);

        const long delay = (long) (1.2 * rate), second = (long) (1.8 * rate);
        std::vector<double> left, right;
        for (long n = 0; n <= second; ++n)
        {
            double l, r;
            e.process (l, r);
            left.push_back (l);
            right.push_back (r);
        }

        const long first = 1 + delay + 1;
        for (long n = 0; n < first; ++n)
            ASSERT_EQ (left[(size_t) n], 0.0) << "sample " << n;
        EXPECT_NE (left[(size_t) first], 0.0);
        for (long n = first; n <= second; ++n)
            ASSERT_NEAR (right[(size_t) n], 0.2 * left[(size_t) n], 1e-12 * std::abs (left[(size_t) n]) + 1e-300) << "sample " << n;
    }
}
