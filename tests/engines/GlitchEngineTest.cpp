/*
 * Feeds a GlitchEngine one sample at a time and checks its stereo output, and the tap, region and
 * play head state it exposes, against values worked out by hand. A test builds its own engine and
 * calls prepare before any setMode, so the expected times can be written as seconds times the
 * rate. Engine state carries over from one call to the next, and several tests lean on that to
 * look at the middle of a glide or at what follows a mode change.
 */
#include "engines/GlitchEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    struct Output
    {
        std::vector<double> left, right;
    };

    // The engine comes by reference and is not reset, so two calls in a row act as one longer run.
    Output run (GlitchEngine& g, long samples, double input)
    {
        Output o;
        for (long n = 0; n < samples; ++n)
        {
            double l, r;
            g.process (input, l, r);
            o.left.push_back (l);
            o.right.push_back (r);
        }
        return o;
    }
}

TEST (GlitchEngine, outputsAreExactlyZeroUntilTheTapsHaveSomethingToRead)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        GlitchEngine g;
        g.prepare (rate);
        const auto o = run (g, (long) (0.3 * rate), 0.7);
        // At 44100 Hz these are samples 5292 and 12348, both inside the 13230 samples run.
        // Rounding guards against a product that lands just under a whole number.
        const auto left = (size_t) std::lround (0.12 * rate), right = (size_t) std::lround (0.28 * rate);
        for (size_t n = 0; n < left; ++n)
            ASSERT_EQ (o.left[n], 0.0) << rate << " Hz, sample " << n;
        for (size_t n = 0; n < right; ++n)
            ASSERT_EQ (o.right[n], 0.0) << rate << " Hz, sample " << n;
        EXPECT_NE (o.left[left], 0.0);
        EXPECT_NE (o.right[right], 0.0);
    }
}

TEST (GlitchEngine, roboticSettlesToTheRingModulatedConstant)
{
    // speed 1, no wobble: with a constant 1.0 in, every output is
    // 0.9 x 0.55 x (1 + 0.9 x sin (2 pi 80 t)), t taken 5 ms (left) or 11 ms (right) earlier;
    // the ring's sine is taken in single precision (within 2e-7), except on the scalar path.
    const double rate = 48000;
    GlitchEngine g;
    g.prepare (rate);
    g.setMode (1);
    const auto o = run (g, (long) (1.2 * rate), 1.0);

    // The first second is skipped so that only the settled output is compared.
    for (long n = (long) rate; n < (long) o.left.size(); ++n)
    {
        const double left = 0.9 * 0.55 * (1 + 0.9 * std::sin (2 * M_PI * 80 * (double) (n - 240) / rate));
        const double right = 0.9 * 0.55 * (1 + 0.9 * std::sin (2 * M_PI * 80 * (double) (n - 528) / rate));
        // The sine's single-precision error reaches the output scaled by the same gains as the
        // sine, about 9e-8 here.
        ASSERT_NEAR (o.left[(size_t) n], left, 0.9 * 0.55 * 0.9 * 2e-7) << "sample " << n;
        ASSERT_NEAR (o.right[(size_t) n], right, 0.9 * 0.55 * 0.9 * 2e-7) << "sample " << n;
    }
}

TEST (GlitchEngine, aModeSwitchGlidesTheTapsOverTwentyMillisecondsAndSwitchesTheRestAtOnce)
{
    const double rate = 44100;
    GlitchEngine g;
    g.prepare (rate);
    g.setMode (2);   // Bug
    EXPECT_EQ (g.toneHz(), 700.0);
    EXPECT_EQ (g.regionLength(), 0.08 * rate);
    EXPECT_EQ (g.leftTapSamples().remaining, 882);
    EXPECT_EQ (g.rightTapSamples().remaining, 882);

    const double fromL = 0.12 * rate, toL = 0.035 * rate, fromR = 0.28 * rate, toR = 0.88 * rate;
    // Half of the 882 steps: a linear glide is then midway, for the left tap at (5292 + 1543.5) /
    // 2 = 3417.75.
    run (g, 441, 0.0);
    EXPECT_NEAR (g.leftTapSamples().current, (fromL + toL) / 2, 1e-6);
    EXPECT_NEAR (g.rightTapSamples().current, (fromR + toR) / 2, 1e-6);
    run (g, 441, 0.0);
    // Exact equality: the last step must land on the target with no rounding left over.
    EXPECT_EQ (g.leftTapSamples().current, toL);
    EXPECT_EQ (g.rightTapSamples().current, toR);
}

TEST (GlitchEngine, aPlayHeadBeyondAShortenedRegionComesBackOneRegionPerSample)
{
    const double rate = 44100;
    GlitchEngine g;
    g.prepare (rate);
    g.setMode (3);   // Frozen: a 560 ms region at half speed
    std::mt19937 random (1);
    std::uniform_real_distribution<double> noise (-0.5, 0.5);
    // At half speed the head gets to about 20000, short of the 24696-sample region's end but well
    // past the 13230 asserted below.
    for (int n = 0; n < 40000; ++n)
    {
        double l, r;
        g.process (noise (random), l, r);
    }
    ASSERT_GT (g.playHead(), 10 * 0.03 * rate);

    g.setMode (4);   // Static: 30 ms at four times speed
    const double grain = 0.03 * rate;
    double before = g.playHead();
    int samples = 0;
    while (g.playHead() >= grain)
    {
        double l, r;
        g.process (noise (random), l, r);
        const double step = g.playHead() - before;
        ASSERT_GT (step, 3.0 - grain);   // the advance (4 +- 0.9) minus one region
        ASSERT_LT (step, 5.0 - grain);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
        before = g.playHead();
        ++samples;
    }
    // 24696 / 1323 is 18.7, so at most 19 samples bring the head back.
    EXPECT_LE (samples, (int) std::ceil (0.56 * rate / grain));
    EXPECT_GE (g.playHead(), 0.0);
}

TEST (GlitchEngine, silenceDrainsTheLoop)
{
    const double rate = 44100;
    GlitchEngine g;
    g.prepare (rate);
    g.setMode (2);   // Bug: the longest tap, 880 ms
    run (g, (long) rate, 0.5);
    const auto o = run (g, (long) (1.6 * rate), 0.0);   // 0.6 s to rewrite the ring, 0.88 s to drain
    // 1.55 s lies past the 1.48 s that rewriting and draining take together.
    for (size_t n = (size_t) (1.55 * rate); n < o.left.size(); ++n)
    {
        ASSERT_LT (std::abs (o.left[n]), 1e-9);
        ASSERT_LT (std::abs (o.right[n]), 1e-9);
    }
}
