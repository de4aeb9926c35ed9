// The pieces of the processor's frame: gain smoothers, level laws and ramps, the choice
// hand-over and the final stereo stage.

#include "core/ChoiceMemory.h"
#include "core/EngineLevels.h"
#include "core/Texture.h"
#include "core/OutputStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The input and master gains: a ramp of 20 ms, in single precision.
TEST (GainRamp, reachesItsTargetInTwentyMillisecondsInAStraightLine)
{
    struct Case { double rate; int samples; };   // 20 ms, whole samples
    for (auto c : { Case { 44100, 882 }, Case { 48000, 960 }, Case { 96000, 1920 }, Case { 22050, 441 } })
    {
        LinearRamp<float> g;
        g.setLength (Texture::gainRampSeconds, c.rate);
        g.reset (0.0f);
        g.follow (1.0f);

        std::vector<float> out;
        while (out.size() < 4000 && (out.empty() || out.back() != 1.0f))
            out.push_back (g.next());
        EXPECT_EQ ((int) out.size(), c.samples) << c.rate;
        const int half = c.samples / 2;   // steps
        EXPECT_NEAR (out[(size_t) half - 1], (float) half / (float) c.samples, 1e-5f) << "in a straight line, " << c.rate;
        EXPECT_EQ (g.next(), 1.0f);   // and stays there
    }
}

TEST (GainRamp, theSameTargetWithinFloatRoundingLeavesARampInProgressAlone)
{
    LinearRamp<float> g;
    g.setLength (Texture::gainRampSeconds, 44100);
    g.follow (1.0f);
    g.next();
    const int remaining = g.remaining;
    g.follow (1.0f + 1e-8f);                              // the same float: no restart
    EXPECT_EQ (g.remaining, remaining);
    g.follow (std::nextafter (1.0f, 2.0f));               // within float rounding: no restart
    EXPECT_EQ (g.remaining, remaining);
    g.follow (1.001f);                                    // a real change restarts
    EXPECT_EQ (g.remaining, 882);

    g.reset (0.001f);   // jumps, no ramp
    EXPECT_EQ (g.next(), 0.001f);
}

TEST (GainRamp, withNoLengthJumpsToTheTarget)
{
    LinearRamp<float> g;   // no length yet
    g.follow (0.5f);
    EXPECT_EQ (g.next(), 0.5f);
    EXPECT_EQ (g.current, 0.5f);
}

TEST (EngineLevels, lawsMapEachParameterToItsGain)
{
    using E = EngineLevels;
    struct Case { int engine; double v, gain; };
    for (auto c : { Case { E::bloom, 0, 0 },   Case { E::bloom, 100, 1.5 }, Case { E::bloom, 60, 0.9 },
                    Case { E::drone, 0, 1e-4 }, Case { E::drone, 50, 0.01 }, Case { E::drone, 100, 1 },
                    Case { E::glitch, 0, 0 },  Case { E::glitch, 60, 0.6 }, Case { E::evo, 30, 0.3 },
                    Case { E::evo, 100, 1 },   Case { E::ghost, 0, 0 },     Case { E::ghost, 100, 0.7 } })
        EXPECT_NEAR (E::law (c.engine, c.v), c.gain, 1e-12) << "engine " << c.engine << " at " << c.v;
}

TEST (EngineLevels, fadeInFromSilenceOver4000Samples)
{
    EngineLevels levels;
    levels.setTargets ({ 60, 50, 60, 30, 80 });
    const std::array<double, 5> targets { 0.9, 0.01, 0.6, 0.3, 0.56 };

    std::array<double, 5> g {};
    for (int i = 0; i < 2000; ++i)
        g = levels.next();
    for (size_t e = 0; e < 5; ++e)
        EXPECT_NEAR (g[e], targets[e] / 2, 1e-9);

    for (int i = 2000; i < 4000; ++i)
        g = levels.next();
    for (size_t e = 0; e < 5; ++e)
        EXPECT_NEAR (g[e], targets[e], 1e-12);

    // An unchanged parameter does not restart anything; prepare starts from silence again.
    levels.setTargets ({ 60, 50, 60, 30, 80 });
    EXPECT_EQ (levels.ramps[0].remaining, 0);
    levels.reset();
    EXPECT_EQ (levels.next()[0], 0.0);
}

TEST (ChoiceMemory, handsOverTruncatedIndicesOnlyWhenTheyChange)
{
    ChoiceMemory memory;
    std::vector<std::pair<int, int>> handed;
    auto record = [&] (int parameter, int index) { handed.push_back ({ parameter, index }); };

    memory.update ({ 2.9f, 0, 1, 0, 4, 5, 3.2f }, record);   // everything is new after a reset
    const std::vector<std::pair<int, int>> all {
        { params::bloomMode, 2 }, { params::bloomTexture, 0 }, { params::droneMode, 1 }, { params::glitchMode, 0 },
        { params::evoMode, 4 }, { params::evoPattern, 5 }, { params::ghostMode, 3 } };
    EXPECT_EQ (handed, all);

    handed.clear();
    memory.update ({ 2.0f, 0, 1, 0, 4, 5, 3 }, record);      // same integers: nothing
    EXPECT_TRUE (handed.empty());

    memory.update ({ 2, 0, 3, 0, 4, 5, 3 }, record);          // one change: one hand-over
    EXPECT_EQ (handed, (std::vector<std::pair<int, int>> { { params::droneMode, 3 } }));

    handed.clear();
    memory.reset();
    memory.update ({ 2.9f, 0, 1, 0, 4, 5, 3.2f }, record);
    EXPECT_EQ (handed, all);
}

class OutputStageTest : public testing::TestWithParam<double>
{
protected:
    double rate = GetParam();
    OutputStage stage;

    void SetUp() override { stage.prepare (rate); }

    // The stage's filter alone, for the expected values.
    std::vector<double> filteredImpulse (int length) const
    {
        ResonantLowpass f;
        f.prepare (rate);
        f.setParams (8000, 0.2);
        std::vector<double> y;
        for (int n = 0; n < length; ++n)
            y.push_back (f.process (n == 0 ? 0.5 : 0.0));
        return y;
    }
};

TEST_P (OutputStageTest, crossFeedsEachSideOnceIntoTheOther)
{
    const int leftToRight = (int) (0.4 * rate), rightToLeft = (int) (0.55 * rate);
    const auto y = filteredImpulse (64);

    for (bool fromLeft : { true, false })
    {
        stage.prepare (rate);
        const int delay = fromLeft ? leftToRight : rightToLeft;
        std::vector<double> other;
        for (int n = 0; n < delay + 64; ++n)
        {
            const double x = n == 0 ? 0.5 : 0.0;
            double l, r;
            stage.process (fromLeft ? x : 0.0, fromLeft ? 0.0 : x, l, r);
            other.push_back (fromLeft ? r : l);
            if (n < 64)
            {
                EXPECT_EQ (fromLeft ? l : r, y[(size_t) n]);   // the own side: the filter alone
            }
        }

        for (int n = 0; n < delay; ++n)
            ASSERT_EQ (other[(size_t) n], 0.0) << "sample " << n;
        for (int j = 0; j < 64; ++j)
            // 0.55 x rate is not a whole double: the read interpolates by a hair.
            EXPECT_NEAR (other[(size_t) (delay + j)], 0.2 * y[(size_t) j], 1e-12) << (fromLeft ? "left" : "right");
    }
}

TEST_P (OutputStageTest, limiterHoldsASustainedMixAtTheCeiling)
{
    // The cross-feed lowers each side's level after 0.4 and 0.55 s; three seconds later the
    // envelopes have long settled on it.
    double l = 0, r = 0;
    for (int n = 0; n < (int) (3 * rate); ++n)
        stage.process (2.0, -3.0, l, r);
    EXPECT_NEAR (l, 0.98, 1e-9);
    EXPECT_NEAR (r, -0.98, 1e-9);
}

TEST_P (OutputStageTest, limiterCatchesOneLoudSampleAtOnceAndRecoversWithItsTimeConstant)
{
    double l = 0, r = 0;
    stage.process (100.0, 0.0, l, r);
    EXPECT_DOUBLE_EQ (l, 0.98);   // no look-ahead, no overshoot
    EXPECT_EQ (r, 0.0);
    const double peak = stage.envL;

    const int tau = (int) std::lround (0.12 * rate);
    for (int n = 1; n <= tau; ++n)
        stage.process (0.0, 0.0, l, r);
    EXPECT_NEAR (stage.envL / peak, std::exp (-1.0), 2e-3);
}

INSTANTIATE_TEST_SUITE_P (Rates, OutputStageTest, testing::Values (44100.0, 48000.0));
