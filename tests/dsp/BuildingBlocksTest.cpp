/*
 * Checks the small signal-processing parts one at a time against values worked out by hand or from
 * a formula. Each part keeps its state in public members, and the tests read these directly, and
 * in one place overwrite one, to see what the outputs alone would not show. The filter, the delay
 * line and the blocker get their rate through prepare before anything else, while the oscillator
 * takes it with every step and the ramp counts in steps. Comparisons are exact where the
 * arithmetic must land on a value and carry a tolerance where rounding is expected.
 */
#include "dsp/DcBlocker.h"
#include "dsp/DelayLine.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/LinearRamp.h"
#include "dsp/ResonantLowpass.h"
#include "dsp/SineOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (LinearRamp, landsExactlyOnItsTarget)
{
    struct Case { double from, to; int steps; };
    for (auto c : { Case { 0, 1, 4 }, Case { 1, -1, 1 }, Case { 0.3, 0.7, 13230 }, Case { 0.1, 0.1, 3 } })
    {
        LinearRamp<double> r;
        r.reset (c.from);
        r.setTarget (c.to, c.steps);
        double v = 0;
        for (int i = 0; i < c.steps; ++i)
            v = r.next();
        // Compared exactly: thousands of additions of a rounded step, as from 0.3 to 0.7, would
        // miss the target by a little, so the last step has to land on the target itself.
        EXPECT_EQ (v, c.to) << c.steps << " steps";
        EXPECT_EQ (r.next(), c.to);   // and stays there
        EXPECT_EQ (r.remaining, 0);
    }
}

TEST (LinearRamp, fourStepsFromZeroToOne)
{
    LinearRamp<double> r;
    // No reset here: a new ramp starts at 0. Steps of 0.25 have no rounding error, so each value
    // can be compared exactly.
    r.setTarget (1.0, 4);
    for (double expected : { 0.25, 0.5, 0.75, 1.0, 1.0, 1.0 })
        EXPECT_EQ (r.next(), expected);
}

TEST (LinearRamp, setTargetRestartsFromWhereItIs)
{
    LinearRamp<double> r;
    r.setTarget (1.0, 4);
    r.next();                 // 0.25
    r.setTarget (1.0, 3);     // same target: still restarts, over three steps
    EXPECT_EQ (r.remaining, 3);
    // The remaining 0.75 is spread over three steps of 0.25, so the next value is 0.25 + 0.25.
    EXPECT_DOUBLE_EQ (r.next(), 0.5);
}

TEST (LinearRamp, followingTheSameTargetLeavesARampInProgressAlone)
{
    LinearRamp<double> r;
    // follow has no step count of its own and uses this length, so it must be set first.
    r.setLength (4);
    r.follow (1.0);
    EXPECT_EQ (r.next(), 0.25);
    r.follow (1.0);
    EXPECT_EQ (r.remaining, 3);
    EXPECT_EQ (r.next(), 0.5);

    r.follow (0.0);           // a new target ramps from the present value over the whole length
    EXPECT_EQ (r.remaining, 4);
    // From 0.5 down to 0 in four steps is 0.125 a step, hence 0.375.
    EXPECT_DOUBLE_EQ (r.next(), 0.375);
}

TEST (LinearRamp, aNanTargetAlwaysCountsAsNew)
{
    LinearRamp<double> r;
    r.setLength (2);
    r.follow (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (r.remaining, 2);
    r.follow (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (r.remaining, 2);
}

TEST (EnvelopeFollower, risesByAttackAndFallsByRelease)
{
    // The three numbers are the attack divisor, the release divisor and the present value. Each
    // step covers the distance to the input divided by one of them: (1 - 0) / 10 going up, then
    // 0.1 / 300 coming down.
    EnvelopeFollower f { 10.0, 300.0, 0.0 };
    EXPECT_DOUBLE_EQ (f.process (1.0), 0.1);
    EXPECT_DOUBLE_EQ (f.process (0.0), 0.1 - 0.1 / 300.0);

    EnvelopeFollower equal { 2.0, 4.0, 0.5 };   // equality takes the release divisor: no move
    EXPECT_EQ (equal.process (0.5), 0.5);
    EnvelopeFollower nan { 2.0, 4.0, 0.5 };      // NaN takes the release divisor too
    EXPECT_TRUE (std::isnan (nan.process (std::numeric_limits<double>::quiet_NaN())));
}

TEST (ResonantLowpass, constantInputSettlesToExactlyOne)
{
    // The last two cases lie outside the accepted ranges (3 Hz, resonance -1 and 5), so the folded
    // settings must settle at one as well.
    struct Case { double rate, frequency, resonance; };
    for (auto c : { Case { 44100, 8000, 0.2 }, Case { 48000, 100, 0.9 }, Case { 96000, 30000, 0.4 },
                    Case { 22050, 3, -1 }, Case { 192000, 1000, 5 } })
    {
        ResonantLowpass f;
        f.prepare (c.rate);
        f.setParams (c.frequency, c.resonance);
        double y = 0;
        for (int i = 0; i < 400000; ++i)   // radius 0.9999 at resonance 1 and above: a long settle
            y = f.process (1.0);
        EXPECT_NEAR (y, 1.0, 1e-12) << c.frequency << " Hz, q " << c.resonance;
        // This sum is what makes a two-pole filter answer a constant with exactly that constant,
        // whatever its frequency and resonance.
        EXPECT_EQ (f.gain, 1.0 + f.a1 + f.a2);
    }
}

TEST (ResonantLowpass, foldsSettingsIntoRange)
{
    // A new filter for each pair, so no settings remembered from an earlier call can hide a
    // difference.
    auto coefficients = [] (double frequency, double resonance)
    {
        ResonantLowpass f;
        f.prepare (44100);
        f.setParams (frequency, resonance);
        return std::pair { f.a1, f.a2 };
    };
    EXPECT_EQ (coefficients (5, 0.3), coefficients (10, 0.3));
    // The frequency is held between 10 Hz and 0.45 of the rate, here 19845 Hz, and the resonance
    // between 0 and 1.
    EXPECT_EQ (coefficients (30000, 0.3), coefficients (0.45 * 44100, 0.3));
    EXPECT_EQ (coefficients (1000, -2), coefficients (1000, 0 - 1e-9));   // radius 0.5
    EXPECT_EQ (coefficients (1000, 3), coefficients (1000, 1));           // radius 0.9999

    // The fixed-resonance pairs the engines rely on.
    const double w = 2 * M_PI * 1000 / 44100;
    // The pole radius is r = 0.5 + 0.4999 q, with a1 = -2 r cos w and a2 = r * r. For q = 0.2, r
    // is 0.59998, so 2 r is 1.19996 and r * r is 0.3599760004.
    EXPECT_NEAR (coefficients (1000, 0.2).first, -1.19996 * std::cos (w), 1e-12);
    EXPECT_NEAR (coefficients (1000, 0.2).second, 0.3599760004, 1e-12);
    EXPECT_NEAR (coefficients (1000, 0.3).second, 0.4224610009, 1e-12);
    EXPECT_NEAR (coefficients (1000, 0.4).second, 0.4899440016, 1e-12);
}

// The coefficients depend on the rate too, so prepare has to make the filter forget its last
// settings; otherwise equal settings after a change of rate would keep the old coefficients.
TEST (ResonantLowpass, recomputesOnlyWhenSettingsChange)
{
    ResonantLowpass f;
    f.prepare (44100);
    f.setParams (1000, 0.3);
    f.a1 = 123.0;                 // a recomputation would overwrite this
    f.setParams (1000, 0.3);
    EXPECT_EQ (f.a1, 123.0);
    f.prepare (44100);            // prepare forces the next update
    f.setParams (1000, 0.3);
    EXPECT_NE (f.a1, 123.0);
    EXPECT_EQ (f.y1, 0.0);
}

TEST (DelayLine, sizeIsAPowerOfTwoHoldingTheRequestPlusTwo)
{
    struct Case { double seconds, rate; int size; };
    // The last two cases sit on either side of a boundary: 65534 + 2 is exactly 65536, while 65535
    // + 2 is one too many and doubles the size.
    for (auto c : { Case { 0.025, 44100, 2048 }, Case { 2.0, 44100, 131072 }, Case { 2.0, 8000, 16384 },
                    Case { 0.0, 44100, 2 }, Case { 1.0, 65534, 65536 }, Case { 1.0, 65535, 131072 } })
    {
        DelayLine d;
        d.prepare (c.seconds, c.rate);
        EXPECT_EQ ((int) d.buffer.size(), c.size) << c.seconds << " s at " << c.rate;
        // With a power of two, size - 1 has all its lower bits set, so masking an index wraps it
        // around the buffer.
        EXPECT_EQ (d.mask, c.size - 1);
    }
}

TEST (DelayLine, readsWholeAndFractionalDelaysAfterTheWrite)
{
    DelayLine d;
    d.prepare (0.001, 8000);   // 16 slots: the test wraps around them
    for (int n = 0; n < 40; ++n)
    {
        d.write (n);
        EXPECT_EQ (d.read (0), n);
        // The input counts upwards, so a delay of d must read n - d. Before two earlier samples
        // exist, the slots behind still hold zeros and the formula does not apply.
        if (n >= 2)
        {
            EXPECT_EQ (d.read (2), n - 2);
            EXPECT_EQ (d.read (1.5), n - 1.5);    // the mean of x[n-1] and x[n-2]
            EXPECT_EQ (d.read (0.25), n - 0.25);
        }
    }
}

TEST (DelayLine, prepareClearsOldContent)
{
    DelayLine d;
    d.prepare (0.01, 8000);
    for (int n = 0; n < 50; ++n)
        d.write (1.0);
    // The same size as before, so a mere resize would leave the old samples in place.
    d.prepare (0.01, 8000);
    for (int delay = 0; delay < 80; ++delay)
        EXPECT_EQ (d.read (delay), 0.0);
}

TEST (SineOscillator, startsAtZeroAndFollowsItsFrequency)
{
    for (double frequency : { 1.0, 1000.0, 40000.0, -300.0 })
    {
        SineOscillator o;
        // The first output is the sine of phase zero whatever the frequency, even above half the
        // rate or below zero, because the phase moves on only after it has been used.
        EXPECT_EQ (o.next (frequency, 44100), 0.0);
    }

    SineOscillator o;   // a quarter period per step: 0, 1, 0, -1
    for (double expected : { 0.0, 1.0, 0.0, -1.0, 0.0, 1.0 })
        EXPECT_NEAR (o.next (11025, 44100), expected, 1e-12);

    SineOscillator down;   // negative frequencies wrap below zero
    down.next (-11025, 44100);
    // The phase is counted in periods from 0 to 1, so one step of -0.25 wraps to 0.75.
    EXPECT_DOUBLE_EQ (down.phase, 0.75);
}

// The blocker's corner is 5 Hz: a unit step decays as the pole's powers (to 1 % in 0.15 s), a
// 5 Hz sine comes out 3 dB down and a 100 Hz sine untouched.
TEST (DcBlocker, removesAStepAndLeavesTheVoicesBandAlone)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        DcBlocker b;
        b.prepare (rate);
        const double pole = std::exp (-2 * M_PI * 5 / rate);
        for (long n = 0; n < (long) (0.15 * rate); ++n)
            ASSERT_NEAR (b.process (1.0), std::pow (pole, (double) n), 1e-9) << "sample " << n;
        // After 0.15 s the step has fallen to exp(-2 pi * 5 * 0.15), about 0.009.
        EXPECT_LT (b.process (1.0), 0.01);
    }

    struct Case { double hz, dB, tolerance; };
    for (auto c : { Case { 5, -3.01, 0.05 }, Case { 100, 0.0, 0.01 } })
    {
        const double rate = 48000;
        DcBlocker b;
        b.prepare (rate);
        double peak = 0;
        // Two seconds let the starting transient die away before the peak is taken. One period is
        // 9600 samples at 5 Hz and 480 at 100 Hz, fine enough for the highest sample to stand for
        // the crest.
        const long settle = (long) (2 * rate), length = (long) (2 * rate);   // whole periods of both
        for (long n = 0; n < settle + length; ++n)
        {
            const double y = b.process (std::sin (2 * M_PI * c.hz * (double) n / rate));
            if (n >= settle)
                peak = std::max (peak, std::abs (y));
        }
        EXPECT_NEAR (20 * std::log10 (peak), c.dB, c.tolerance) << c.hz << " Hz";
    }
}

TEST (DcBlocker, silenceStaysExactSilence)
{
    DcBlocker b;
    b.prepare (44100);
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ (b.process (0.0), 0.0);
}
