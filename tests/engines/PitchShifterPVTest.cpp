#include "engines/PitchShifterPV.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    constexpr int bins = PitchShifterPV::numBins;

    std::vector<float> silentSpectrum() { return std::vector<float> (2 * bins, 0.0f); }

    void setBin (std::vector<float>& s, int k, float magnitude, float phase)
    {
        s[(size_t) (2 * k)] = magnitude * std::cos (phase);
        s[(size_t) (2 * k + 1)] = magnitude * std::sin (phase);
    }

    float magnitude (const std::vector<float>& s, int k) { return std::hypot (s[(size_t) (2 * k)], s[(size_t) (2 * k + 1)]); }

    // Two frames of a steady sinusoid at `binPosition`: every bin it touches advances by
    // binPosition x pi/2 from one hop to the next.
    void twoFrames (PitchShifterPV& pv, std::vector<float>& out, double binPosition,
                    const std::vector<std::pair<int, float>>& magnitudes)
    {
        for (int frame = 0; frame < 2; ++frame)
        {
            out = silentSpectrum();
            for (auto [k, m] : magnitudes)
                setBin (out, k, m, (float) std::remainder (0.3 * k + frame * binPosition * M_PI / 2, 2 * M_PI));
            pv.frame (out.data());
        }
    }
}

TEST (PitchShifterPV, aSilentFrameGivesSilenceAndKeepsItsMemory)
{
    PitchShifterPV pv;
    pv.prepare (0.5);
    auto s = silentSpectrum();
    pv.frame (s.data());
    for (float x : s)
        ASSERT_EQ (x, 0.0f);
    for (size_t k = 0; k < (size_t) bins; ++k)
        ASSERT_TRUE (pv.previousPhase ((int) k) == 0.0f && pv.accumulatedPhase ((int) k) == 0.0f
                     && pv.measuredFrequency ((int) k) == 0.0f);

    // A frequency measured once keeps advancing its output phase through silence: a sinusoid on
    // bin 20 leaves bin 10 turning by 10 x pi/2 a hop.
    std::vector<float> out;
    twoFrames (pv, out, 20, { { 20, 1.0f } });
    ASSERT_NEAR (pv.measuredFrequency (10), 10.0f, 1e-3f);
    const float before = pv.accumulatedPhase (10);
    s = silentSpectrum();
    pv.frame (s.data());
    EXPECT_FLOAT_EQ (pv.accumulatedPhase (10),
                     std::remainder (before + pv.measuredFrequency (10) * PitchShifterPV::binAdvance, PitchShifterPV::twoPi));
    EXPECT_EQ (magnitude (s, 10), 0.0f);
}

TEST (PitchShifterPV, aSinusoidOnBin200ArrivesOnBin100WithTheSummedPowerOf199And200)
{
    PitchShifterPV pv;
    pv.prepare (0.5);
    std::vector<float> out;
    twoFrames (pv, out, 200, { { 199, 0.5f }, { 200, 1.0f }, { 201, 0.5f } });

    EXPECT_NEAR (magnitude (out, 100), std::sqrt (0.25f + 1.0f), 1e-5f);   // bins 199 and 200
    EXPECT_NEAR (magnitude (out, 101), 0.5f, 1e-5f);                        // bin 201 alone
    EXPECT_NEAR (pv.measuredFrequency (100), 100.0f, 1e-3f);                           // half of 200
    EXPECT_NEAR (pv.measuredFrequency (101), 100.0f, 1e-3f);   // bin 201 measures the sinusoid's 200 too
    for (int k = 0; k < bins; ++k)
    {
        if (k == 100 || k == 101)
            continue;
        ASSERT_EQ (magnitude (out, k), 0.0f) << "bin " << k;
    }
}

TEST (PitchShifterPV, theLowerBinWinsATie)
{
    // Bins 199 and 200 carry exactly equal magnitudes; between the frames 199 turns by 199 x pi/2
    // (it measures 199) and 200 by 201 x pi/2 (it measures 201).
    PitchShifterPV pv;
    pv.prepare (0.5);
    auto s = silentSpectrum();
    s[2 * 199] = 1.0f;
    s[2 * 200] = 1.0f;
    pv.frame (s.data());

    s = silentSpectrum();
    s[2 * 199 + 1] = -1.0f;   // phase 3 pi / 2
    s[2 * 200 + 1] = 1.0f;    // phase pi / 2
    pv.frame (s.data());
    EXPECT_FLOAT_EQ (pv.measuredFrequency (100), 199 * 0.5f);
    EXPECT_NEAR (magnitude (s, 100), std::sqrt (2.0f), 1e-5f);
}

TEST (PitchShifterPV, anOctaveDownLeavesEverythingAbove512Empty)
{
    PitchShifterPV pv;
    pv.prepare (0.5);
    std::mt19937 random (4);
    std::uniform_real_distribution<float> noise (-100, 100);
    for (int frame = 0; frame < 20; ++frame)
    {
        std::vector<float> s (2 * bins);
        for (auto& x : s)
            x = noise (random);
        pv.frame (s.data());
        for (int k = 513; k < bins; ++k)
            ASSERT_EQ (magnitude (s, k), 0.0f) << "frame " << frame << ", bin " << k;
    }
}

TEST (PitchShifterPV, upwardsTheBinsPast1024AreDropped)
{
    PitchShifterPV pv;
    pv.prepare (1.5);
    auto s = silentSpectrum();
    for (int k = 683; k < bins; ++k)   // 683 x 1.5 = 1024.5 rounds to 1025
        setBin (s, k, 1.0f, 0.7f);
    setBin (s, 682, 1.0f, 0.0f);       // 1023
    pv.frame (s.data());
    EXPECT_NEAR (magnitude (s, 1023), 1.0f, 1e-6f);
    for (int k = 0; k < bins; ++k)
    {
        if (k == 1023)
            continue;
        ASSERT_EQ (magnitude (s, k), 0.0f) << "bin " << k;
    }
    EXPECT_FLOAT_EQ (pv.previousPhase (700), 0.7f);   // dropped bins still update their phase
}

// The accumulated phases stay within one period, so a steady tone shifted for ten minutes is as
// clean at the end as at the start. Output bin 200 turns by about 27000 radians a second: left to
// grow, its float phase would have steps of 2 radians by the end.
TEST (PitchShifterPV, staysCleanOverTenMinutes)
{
    const double rate = 44100, f = 400.3 * rate / 2048;
    PitchShifterPV pv;
    pv.prepare (0.5);

    const long total = (long) (600 * rate), window = 32768;
    std::vector<double> early, late;
    double phase = 0;
    for (long n = 0; n < total; ++n)
    {
        const float y = pv.processSample ((float) (0.5 * std::sin (phase)));
        phase = std::remainder (phase + 2 * M_PI * f / rate, 2 * M_PI);
        if (n >= (long) rate && n < (long) rate + window)
            early.push_back (y);
        if (n >= total - window)
            late.push_back (y);
    }

    // Purity: the share of the window's energy that sits at the shifted frequency.
    auto purity = [&] (const std::vector<double>& x)
    {
        const double m = measure::peakNear (x, 0, (size_t) window, f / 2, 1.0, rate);
        const double r = measure::rms (x, 0, (size_t) window);
        return (m * m / 2) / (r * r);
    };
    const double first = purity (early), last = purity (late);
    EXPECT_GT (first, 0.8);
    EXPECT_NEAR (last, first, 0.02) << "first " << first << ", last " << last;
}
