#include "engines/GhostEngine.h"
#include "dsp/FlushToZero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

TEST (GhostEngine, longWashIsExactlySilentForTheFirst1point8Seconds)
{
    const double rate = 44100;
    GhostEngine g;
    g.prepare (rate);
    g.setMode (0);
    g.setLoudness (1.0);
    std::mt19937 random (2);
    std::uniform_real_distribution<double> noise (-0.8, 0.8);
    double later = 0;
    for (long n = 0; n < (long) (2.5 * rate); ++n)
    {
        const double y = g.process (noise (random));
        if (n < (long) (1.8 * rate))
            ASSERT_EQ (y, 0.0) << "sample " << n;
        else
            later = std::max (later, std::abs (y));
    }
    EXPECT_GT (later, 0.01);
}

TEST (GhostEngine, eachTapEchoesTheShadowAtItsOwnDelayAndGain)
{
    // Deep Space at 48 kHz: taps at 3, 5 and 7.2 s, far apart compared with the shifter's
    // response to a click (a few thousand samples). So the click comes back as three separate
    // bursts, each the same burst delayed by its tap and scaled by its gain: a quiet click keeps
    // the drive's tanh linear, and with denormals flushed each burst dies away to the last bits
    // of the smallest normal doubles.
    const double rate = 48000;
    const ScopedFlushToZero flushToZero;
    GhostEngine g;
    g.prepare (rate);
    g.setMode (3);
    std::vector<double> out;
    for (long n = 0; n < (long) (7.8 * rate); ++n)
        out.push_back (g.process (n == 100 ? 1e-4 : 0.0));

    struct Burst { size_t start = 0; double energy = 0; };
    std::vector<Burst> bursts;
    for (size_t n = 0; n < out.size(); ++n)
    {
        if (std::abs (out[n]) < 1e-200)
            continue;
        if (bursts.empty() || n > bursts.back().start + (size_t) rate)
            bursts.push_back ({ n, 0.0 });
        bursts.back().energy += out[n] * out[n];
    }

    ASSERT_EQ (bursts.size(), 3u);
    EXPECT_EQ (bursts[1].start - bursts[0].start, (size_t) (2.0 * rate));
    EXPECT_EQ (bursts[2].start - bursts[0].start, (size_t) (4.2 * rate));
    EXPECT_GE (bursts[0].start, (size_t) (100 + 3.0 * rate));   // nothing before the first tap
    EXPECT_NEAR (bursts[1].energy / bursts[0].energy, (0.2 / 0.3) * (0.2 / 0.3), 1e-4);
    EXPECT_NEAR (bursts[2].energy / bursts[0].energy, (0.12 / 0.3) * (0.12 / 0.3), 1e-4);
}

TEST (GhostEngine, aModeSwitchGlidesTheTapsOverTwentyMilliseconds)
{
    const double rate = 44100;
    GhostEngine g;
    g.prepare (rate);
    g.setMode (3);   // Deep Space, from Long Wash's 1.8, 3.4 and 5.6 s
    EXPECT_EQ (g.tapDelaySamples (2).remaining, 882);
    for (int n = 0; n < 441; ++n)
        g.process (0.0);
    EXPECT_NEAR (g.tapDelaySamples (2).current, (5.6 + 7.2) / 2 * rate, 1e-6);
    for (int n = 0; n < 441; ++n)
        g.process (0.0);
    EXPECT_EQ (g.tapDelaySamples (0).current, 3.0 * rate);
    EXPECT_EQ (g.tapDelaySamples (2).current, 7.2 * rate);

    g.setMode (5);
    EXPECT_EQ (g.tapDelaySamples (1).target, 0.12 * rate);   // Stutter Glitch: the gains stay with the columns
}

TEST (GhostEngine, theDriveRisesInDozensOfSamplesAndFallsWithTwoThousand)
{
    GhostEngine g;
    g.prepare (48000);
    g.setLoudness (1.0);
    for (int n = 0; n < 30; ++n)
        g.process (0.0);
    EXPECT_NEAR (g.driveLevel(), 0.7 - 0.6 * std::pow (0.8, 30), 1e-12);
    EXPECT_GT (g.driveLevel(), 0.699);

    for (int n = 0; n < 1000; ++n)
        g.process (0.0);
    g.setLoudness (0.0);
    const double start = g.driveLevel();
    for (int n = 0; n < 2000; ++n)
        g.process (0.0);
    EXPECT_NEAR ((g.driveLevel() - 0.2) / (start - 0.2), std::exp (-1.0), 1e-3);
}

TEST (GhostEngine, neverExceedsPointSeven)
{
    GhostEngine g;
    g.prepare (44100);
    g.setMode (4);
    g.setLoudness (1.0);
    double peak = 0;
    for (long n = 0; n < 88200; ++n)
        peak = std::max (peak, std::abs (g.process ((n / 40) % 2 == 0 ? 5.0 : -5.0)));
    EXPECT_LE (peak, 0.7);
    EXPECT_GT (peak, 0.6);   // and does saturate there
}
