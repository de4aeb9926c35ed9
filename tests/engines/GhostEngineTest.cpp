#include "engines/GhostEngine.h"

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

TEST (GhostEngine, eachTapEchoesTheLineAtItsOwnDelayAndGain)
{
    // Chorus Thicken at 48 kHz: taps of 720, 1200 and 1920 samples. An impulse placed in the
    // line on sample `at` is read back, after this sample's write, exactly that many samples later.
    const double rate = 48000;
    GhostEngine g;
    g.prepare (rate);
    g.setMode (4);
    std::vector<double> out;
    const long at = 2000;
    for (long n = 0; n < 4000; ++n)
    {
        out.push_back (g.process (0.0));
        if (n == at)
            g.tail.buffer[(size_t) ((g.tail.writeIndex - 1) & g.tail.mask)] = 1.0;
    }

    const double gain = g.outputTone.gain, e = 0.1;   // the drive rests at 0.1 until a tick
    for (long n = 0; n < at + 720; ++n)
        ASSERT_EQ (out[(size_t) n], 0.0) << "sample " << n;
    EXPECT_NEAR (out[(size_t) (at + 720)], 0.7 * std::tanh (10 * e * gain * 0.3), 1e-12);
    EXPECT_NEAR (out[(size_t) (at + 1200)], 0.7 * std::tanh (10 * e * gain * 0.2), 1e-12);
    EXPECT_NEAR (out[(size_t) (at + 1920)], 0.7 * std::tanh (10 * e * gain * 0.12), 1e-12);
}

TEST (GhostEngine, aModeSwitchGlidesTheTapsOverTwentyMilliseconds)
{
    const double rate = 44100;
    GhostEngine g;
    g.prepare (rate);
    g.setMode (3);   // Deep Space, from Long Wash's 1.8, 3.4 and 5.6 s
    EXPECT_EQ (g.tapDelay[2].remaining, 882);
    for (int n = 0; n < 441; ++n)
        g.process (0.0);
    EXPECT_NEAR (g.tapDelay[2].current, (5.6 + 7.2) / 2 * rate, 1e-6);
    for (int n = 0; n < 441; ++n)
        g.process (0.0);
    EXPECT_EQ (g.tapDelay[0].current, 3.0 * rate);
    EXPECT_EQ (g.tapDelay[2].current, 7.2 * rate);

    g.setMode (9);
    EXPECT_EQ (g.mode, 5);
    EXPECT_EQ (g.tapDelay[1].target, 0.12 * rate);   // Stutter Glitch: the gains stay with the columns
}

TEST (GhostEngine, theDriveRisesInDozensOfSamplesAndFallsWithTwoThousand)
{
    GhostEngine g;
    g.prepare (48000);
    g.setLoudness (1.0);
    EXPECT_EQ (g.feedTarget, 0.7);
    for (int n = 0; n < 30; ++n)
        g.process (0.0);
    EXPECT_NEAR (g.drive.value, 0.7 - 0.6 * std::pow (0.8, 30), 1e-12);
    EXPECT_GT (g.drive.value, 0.699);

    for (int n = 0; n < 1000; ++n)
        g.process (0.0);
    g.setLoudness (0.0);
    const double start = g.drive.value;
    for (int n = 0; n < 2000; ++n)
        g.process (0.0);
    EXPECT_NEAR ((g.drive.value - 0.2) / (start - 0.2), std::exp (-1.0), 1e-3);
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
