#include "engines/BloomEngine.h"
#include "dsp/FlushToZero.h"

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

    Output run (BloomEngine& b, const std::vector<double>& input)
    {
        Output o;
        for (double x : input)
        {
            double l, r;
            b.process (x, l, r);
            o.left.push_back (l);
            o.right.push_back (r);
        }
        return o;
    }

    std::vector<double> impulse (size_t length, size_t at = 0)
    {
        std::vector<double> x (length, 0.0);
        x[at] = 1.0;
        return x;
    }

    double peak (const std::vector<double>& x, size_t from, size_t to)
    {
        double p = 0;
        for (size_t n = from; n < to && n < x.size(); ++n)
            p = std::max (p, std::abs (x[n]));
        return p;
    }
}

TEST (BloomEngine, silenceGivesExactSilenceInEveryMode)
{
    for (int mode = 0; mode < 5; ++mode)
        for (int texture = 0; texture < 5; ++texture)
        {
            BloomEngine b;
            b.prepare (44100);
            b.setMode (mode);
            b.setTexture (texture);
            const auto o = run (b, std::vector<double> (22050, 0.0));
            for (size_t n = 0; n < o.left.size(); ++n)
                ASSERT_TRUE (o.left[n] == 0.0 && o.right[n] == 0.0) << "mode " << mode << ", texture " << texture;
        }
}

TEST (BloomEngine, anImpulseGivesSixEarlyReflections)
{
    // "Bell": no texture path (voice level 0), a short comb (33 samples). Let its glide settle.
    const double rate = 44100;
    BloomEngine b;
    b.prepare (rate);
    b.setMode (2);
    run (b, std::vector<double> (15000, 0.0));

    const auto o = run (b, impulse (20000));
    const double ms[] { 23, 47, 89, 137, 211, 313 };
    EXPECT_EQ (peak (o.left, 0, 1013), 0.0) << "nothing before the first reflection";
    for (size_t i = 0; i < 6; ++i)
    {
        const auto at = (size_t) (ms[i] * 0.001 * rate);
        EXPECT_GT (peak (o.left, at - 1, at + 100), 0.05) << ms[i] << " ms";
        if (i < 5)
        {
            const auto next = (size_t) (ms[i + 1] * 0.001 * rate);
            EXPECT_LT (peak (o.left, at + 400, next - 2), 1e-6) << "between " << ms[i] << " and " << ms[i + 1] << " ms";
        }
        EXPECT_EQ (o.left[at + 50], o.right[at + 50]);   // early sum and comb are common to both sides
    }
}

TEST (BloomEngine, theLongLineReachesLeftAfter1point2AndRightAfter4point2Seconds)
{
    // An impulse's early reflections die out within half a second (to the last few bits of the
    // smallest normal doubles, with denormals flushed as the processor runs its engines); their
    // smeared copy, a single-precision signal, enters the long line and comes back first on the
    // left, 1.2 s (plus one sample) after it entered, then on the right at 4.2 s: the two onsets
    // are exactly 3 s apart.
    for (double rate : { 44100.0, 48000.0 })
    {
        const ScopedFlushToZero flushToZero;
        BloomEngine b;
        b.prepare (rate);
        const auto o = run (b, impulse ((size_t) (4.8 * rate)));

        const auto quiet = (size_t) (0.5 * rate);
        auto onset = [quiet] (const std::vector<double>& x)
        {
            size_t n = quiet;
            while (n < x.size() && std::abs (x[n]) < 1e-200)
                ++n;
            return n;
        };
        const size_t left = onset (o.left), right = onset (o.right);
        ASSERT_LT (right, o.right.size()) << rate;
        EXPECT_EQ (right - left, (size_t) (std::lround (4.2 * rate) - std::lround (1.2 * rate))) << rate;

        // The copy entered after the first reflection (23 ms) and within one hop and the
        // smear's latency of it.
        const auto entered = left - (size_t) std::lround (1.2 * rate) - 1;
        EXPECT_GE (entered, (size_t) (0.023 * rate)) << rate;
        EXPECT_LE (entered, (size_t) (0.023 * rate) + Stft::hop + Stft::latency()) << rate;
    }
}

TEST (BloomEngine, theSmearedEarlySumFeedsTheLongLine)
{
    const double rate = 44100;
    BloomEngine b;
    b.prepare (rate);
    const auto o = run (b, impulse ((size_t) (1.8 * rate)));
    // The early sum is over after a few hundred ms; its smeared copy (2048 samples of latency)
    // comes back on the left 1.2 s (plus one sample) later and not before.
    const auto back = (size_t) (0.023 * rate + 2048 + 1.2 * rate);
    EXPECT_LT (peak (o.left, (size_t) (0.6 * rate), back - 2048 - 512), 1e-9);
    EXPECT_GT (peak (o.left, back - 600, back + (size_t) (0.4 * rate)), 1e-4);
}

TEST (BloomEngine, modeSwitchGlidesTheCombAndSwitchesTheFiltersAtOnce)
{
    const double rate = 44100;
    BloomEngine b;
    b.prepare (rate);
    EXPECT_NEAR (b.combDelaySamples().current, 1000.0 / 110.001 * 0.001 * rate, 1e-9);   // 9.09 ms

    b.setMode (4);   // Glass
    EXPECT_EQ (b.inputFilterHz(), 7000.0);
    EXPECT_EQ (b.feedbackFilterHz(), 1800.0);
    const double from = b.combDelaySamples().current, to = 1000.0 / 3520.001 * 0.001 * rate;   // 0.28 ms
    EXPECT_EQ (b.combDelaySamples().remaining, 13230);

    std::vector<double> delays;
    for (int n = 0; n < 13230; ++n)
    {
        double l, r;
        b.process (0.0, l, r);
        delays.push_back (b.combDelaySamples().current);
    }
    EXPECT_NEAR (delays[6614], from + (to - from) * 6615 / 13230, 1e-9);
    EXPECT_EQ (delays.back(), to);
}

TEST (BloomEngine, textureIsInaudibleInDarkCave)
{
    std::mt19937 random (9);
    std::normal_distribution<double> noise (0.0, 0.3);
    std::vector<double> voice (44100);
    for (auto& x : voice)
        x = noise (random);

    BloomEngine plain, textured;
    plain.prepare (44100);
    textured.prepare (44100);
    textured.setTexture (4);   // Chaos
    EXPECT_EQ (run (plain, voice).left, run (textured, voice).left);

    BloomEngine glass, glassTextured;   // ... but not in Glass
    glass.prepare (44100);
    glassTextured.prepare (44100);
    glass.setMode (4);
    glassTextured.setMode (4);
    glassTextured.setTexture (4);
    EXPECT_NE (run (glass, voice).left, run (glassTextured, voice).left);
}

TEST (BloomEngine, theFeedbackNeverAddsMoreThanItsLimitToTheLine)
{
    // A voice far beyond full scale overdrives Organ's feedback loop (0.68 of the taps). Seven
    // seconds after it stopped, the smear has all but died away (0.97 a frame), so the long
    // line holds little more than the clamped feedback, and the left tap (0.4 of the line) can
    // be no louder than 0.4 x 0.85 through tanh; an unclamped loop would still roar.
    const double rate = 44100;
    const ScopedFlushToZero flushToZero;
    BloomEngine b;
    b.prepare (rate);
    b.setMode (3);
    std::vector<double> voice ((size_t) (9 * rate), 0.0);
    for (size_t n = 0; n < (size_t) (0.5 * rate); ++n)
        voice[n] = (n / 50) % 2 == 0 ? 1000.0 : -1000.0;
    const auto o = run (b, voice);

    EXPECT_GT (peak (o.left, 0, (size_t) rate), 0.99);   // the loop was overdriven
    EXPECT_LE (peak (o.left, (size_t) (7.5 * rate), o.left.size()), std::tanh (0.4 * (BloomEngine::feedbackLimit + 0.01)));
}

TEST (BloomEngine, everyOutputStaysWithinMinusOneAndOne)
{
    std::vector<double> loud (3 * 44100);
    for (size_t n = 0; n < loud.size(); ++n)
        loud[n] = ((n / 50) % 2 == 0 ? 5.0 : -5.0);   // a full-scale square wave at +12 dB

    for (int mode = 0; mode < 5; ++mode)
    {
        BloomEngine b;
        b.prepare (44100);
        b.setMode (mode);
        b.setTexture (mode);
        const auto o = run (b, loud);
        EXPECT_LT (peak (o.left, 0, o.left.size()), 1.0) << "mode " << mode;
        EXPECT_LT (peak (o.right, 0, o.right.size()), 1.0) << "mode " << mode;
    }
}
