#include "engines/PitchEvoEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // The samples (0-based) on which a chord change happened: a retune restarts the glides, so
    // right after that sample's process the ramp has exactly one step less than its length.
    std::vector<long> chordChanges (PitchEvoEngine& e, long samples, double loudness)
    {
        std::vector<long> changes;
        e.setLoudness (loudness);
        for (long n = 0; n < samples; ++n)
        {
            const int steps = (int) (PitchEvoEngine::modes[e.mode][1] * 0.001 * e.sampleRate);
            double l, r;
            e.process (l, r);
            if (e.glide[0].remaining == steps - 1)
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
        const auto changes = chordChanges (e, (long) (24.5 * rate), c.loudness);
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
    chordChanges (e, (long) (5 * rate), 0.0);   // five seconds into an eight-second wait
    const auto changes = chordChanges (e, (long) rate, 1.0);
    ASSERT_FALSE (changes.empty());
    EXPECT_EQ (changes.front(), 1);   // the count has passed four seconds: the very next sample
}

TEST (PitchEvoEngine, aModeSwitchLeavesTheGlideInProgressAlone)
{
    const double rate = 44100;
    PitchEvoEngine e;
    e.prepare (rate);
    EXPECT_EQ (e.glide[0].remaining, (int) (1.2 * rate));   // the chord of prepare, over 1200 ms
    EXPECT_EQ (e.glide[0].current, 110.0);
    const double step = e.glide[0].step;

    e.setMode (4);   // Slow Drift
    EXPECT_EQ (e.octaveMix, 0.5);
    EXPECT_EQ (e.glide[0].step, step);
    EXPECT_EQ (e.glide[0].remaining, (int) (1.2 * rate));

    double l, r;
    for (long n = 0; n < (long) (0.2 * rate); ++n)
        e.process (l, r);   // the change at 0.2 s takes the new glide
    EXPECT_EQ (e.glide[0].remaining, (int) (3.0 * rate) - 1);
}

TEST (PitchEvoEngine, anIsolatedExcitationInVoiceZeroEchoesLeftAndRight)
{
    // The loops are linear: an impulse added to voice 0's line shows in the difference from an
    // identical engine without it.
    const double rate = 44100;
    PitchEvoEngine a, b;
    a.noteWalker.rng.setSeed (7);
    b.noteWalker.rng.setSeed (7);
    a.prepare (rate);
    b.prepare (rate);

    const long at = 1000, delay = (long) (1.2 * rate);
    std::vector<double> left, right;
    for (long n = 0; n < at + 3 * (delay + 1) + 10; ++n)
    {
        double la, ra, lb, rb;
        a.process (la, ra);
        b.process (lb, rb);
        if (n == at)
            b.echo[0].buffer[(size_t) ((b.echo[0].writeIndex - 1) & b.echo[0].mask)] += 1.0;   // written on sample `at`
        left.push_back (lb - la);
        right.push_back (rb - ra);
    }

    ResonantLowpass out, loop;
    out.prepare (rate);
    out.setParams (900, 0.3);
    loop.prepare (rate);
    loop.setParams (800, 0.2);

    const long first = at + delay + 1;   // read before write: one sample more than the echo time
    for (long n = 0; n < first; ++n)
        ASSERT_EQ (left[(size_t) n], 0.0) << "sample " << n;
    EXPECT_NEAR (left[(size_t) first], out.gain, 1e-12);          // full weight on the left
    EXPECT_NEAR (right[(size_t) first], 0.2 * out.gain, 1e-12);   // 0.2 on the right

    // It returns one loop later, scaled by 0.45 and low-passed at 800 Hz.
    const long second = first + delay + 1;
    EXPECT_NEAR (left[(size_t) second], out.gain * 0.45 * loop.gain, 1e-12);
    EXPECT_NEAR (right[(size_t) second], 0.2 * out.gain * 0.45 * loop.gain, 1e-12);
    double energyFirst = 0, energySecond = 0;
    for (long n = 0; n < 400; ++n)
    {
        energyFirst += left[(size_t) (first + n)] * left[(size_t) (first + n)];
        energySecond += left[(size_t) (second + n)] * left[(size_t) (second + n)];
    }
    EXPECT_LT (energySecond, 0.45 * 0.45 * energyFirst);
    EXPECT_GT (energySecond, 0.05 * 0.45 * 0.45 * energyFirst);
}

TEST (PitchEvoEngine, indicesAreClamped)
{
    PitchEvoEngine e;
    e.prepare (44100);
    e.setMode (9);
    e.setPattern (-4);
    EXPECT_EQ (e.mode, 4);
    EXPECT_EQ (e.noteWalker.pattern, 0);
    e.setPattern (6);
    EXPECT_EQ (e.noteWalker.pattern, 5);
}
