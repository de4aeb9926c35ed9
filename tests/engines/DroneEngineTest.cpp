#include "dsp/Units.h"
#include "engines/DroneEngine.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <algorithm>
#include <string>
#include <vector>

namespace
{
    // The six voices in semitones from the base note, voice 0 first, as each mode sounds them.
    const std::vector<std::vector<double>> chords {
        { 0, -12, 7, 19, 24, 31 },   // Open Fifth
        { 0, -1, 2, 4, 11, 14 },     // Cluster
        { 0, 12, 19, 24, 28, 31 },   // Overtones
        { 0, 0, 7, 12, 19, 24 },     // Razor
        { 0, 0, 0, 0, 0, 24 },       // Minimal
    };
    const double glideSeconds[] { 5.0, 0.3, 7.0, 1.2, 12.0 };
    const double vibratoRate[] { 0.03, 0.05, 0.07, 0.04, 0.09, 0.11 };
    const double vibratoDepth[] { 1.3, 0.65, 2.0, 2.5, 4.0, 5.0 };

    struct Run
    {
        std::vector<double> left, right;
    };

    Run run (DroneEngine& d, long samples)
    {
        Run r;
        r.left.reserve ((size_t) samples);
        r.right.reserve ((size_t) samples);
        for (long n = 0; n < samples; ++n)
        {
            double l, rr;
            d.process (l, rr);
            r.left.push_back (l);
            r.right.push_back (rr);
        }
        return r;
    }

    // Checks that every distinct voice of a chord stands out of the spectrum of x in the window
    // [start, start + 32768): a peak where its frequency (shifted by its vibrato at the window's
    // centre) lies, well above the spectrum a semitone away (or half way to a neighbour voice).
    void expectChord (const std::vector<double>& x, size_t start, const std::vector<double>& frequencies,
                      double rate, const std::string& what)
    {
        const size_t length = 32768;
        const double centre = ((double) start + length / 2.0) / rate;
        std::vector<double> distinct;
        for (size_t k = 0; k < frequencies.size(); ++k)
        {
            bool unison = false;
            for (size_t j = 0; j < k; ++j)
                unison = unison || std::abs (frequencies[j] - frequencies[k]) < 1e-9;
            if (unison)
                continue;

            const double f = frequencies[k] + vibratoDepth[k] * std::sin (2 * M_PI * vibratoRate[k] * centre);
            double probe = 1.0;   // semitones
            for (double other : frequencies)
                if (std::abs (other - frequencies[k]) > 1e-9)
                    probe = std::min (probe, std::abs (12.0 * std::log2 (other / frequencies[k])) / 2.0);

            const bool shared = std::count (frequencies.begin(), frequencies.end(), frequencies[k]) > 1;
            const double peak = measure::peakNear (x, start, length, f, shared ? 5.0 : 1.5, rate);
            const double below = measure::magnitudeAt (x, start, length, measure::semitones (frequencies[k], -probe), rate);
            const double above = measure::magnitudeAt (x, start, length, measure::semitones (frequencies[k], probe), rate);
            EXPECT_GT (peak, 0.002) << what << ", voice " << k << " at " << f << " Hz";
            EXPECT_GT (peak, 4 * std::max (below, above)) << what << ", voice " << k << " at " << f << " Hz";
        }
    }
}

TEST (DroneEngine, soundsThePresetChordRightAfterPrepare)
{
    DroneEngine d;
    d.prepare (44100);
    const std::vector<double> preset { 220, 110, 329.6, 440, 659.3, 880 };
    for (size_t k = 0; k < 6; ++k)
        EXPECT_EQ (d.voiceGlide ((int) k).current, preset[k]);
    EXPECT_EQ (d.level().current, 0.1);

    const auto r = run (d, 32768);
    expectChord (r.left, 0, preset, 44100, "preset");

    // The first tick with a silent voice moves the amplitude to 0.15 in 20 ms.
    d.setDynamics (0.0, 0.0);
    run (d, 882);
    EXPECT_EQ (d.level().current, 0.15);
}

TEST (DroneEngine, eachModeBuildsItsChordOnTheSungNote)
{
    const double rate = 44100, note = 57.3;
    for (int mode = 0; mode < 5; ++mode)
    {
        DroneEngine d;
        d.prepare (rate);
        d.setMode (mode);
        d.setDynamics (0.5, 1.0);
        d.setNote (note);

        std::vector<double> expected;
        for (double interval : chords[(size_t) mode])
            expected.push_back (noteToHz (note + interval));
        for (size_t k = 0; k < 6; ++k)
            EXPECT_NEAR (d.voiceGlide ((int) k).target, expected[k], 1e-9) << "mode " << mode << ", voice " << k;
        EXPECT_EQ (d.voiceGlide (0).remaining, (int) (glideSeconds[mode] * rate)) << "mode " << mode;

        const size_t settled = (size_t) ((glideSeconds[mode] + 0.05) * rate);
        const auto r = run (d, (long) settled + 32768);
        expectChord (r.left, settled, expected, rate, "mode " + std::to_string (mode));
    }
}

TEST (DroneEngine, glidesLinearlyInHzOverTheModesTime)
{
    struct Case { int mode; int steps; };
    for (auto c : { Case { 1, 13230 }, Case { 4, 529200 } })   // Cluster 0.3 s, Minimal 12 s at 44.1 kHz
    {
        DroneEngine d;
        d.prepare (44100);
        d.setMode (c.mode);
        d.setNote (60);
        const double from = d.voiceGlide (0).current, to = noteToHz (60);
        ASSERT_EQ (d.voiceGlide (0).remaining, c.steps);

        double l, r;
        for (int n = 0; n < c.steps / 2; ++n)
            d.process (l, r);
        EXPECT_NEAR (d.voiceGlide (0).current, from + (to - from) * (c.steps / 2) / c.steps, 1e-6);
        for (int n = c.steps / 2; n < c.steps; ++n)
            d.process (l, r);
        EXPECT_EQ (d.voiceGlide (0).current, to);
        d.process (l, r);
        EXPECT_EQ (d.voiceGlide (0).current, to);
    }
}

TEST (DroneEngine, theBaseNeverFallsBelowC2)
{
    for (double note : { 30.0, -1000.0, std::numeric_limits<double>::quiet_NaN(), 36.0 })
    {
        DroneEngine d;
        d.prepare (48000);
        d.setNote (note);
        EXPECT_NEAR (d.voiceGlide (0).target, noteToHz (36), 1e-9) << note;
        EXPECT_NEAR (d.voiceGlide (1).target, noteToHz (24), 1e-9) << note;   // Open Fifth: an octave below
    }
}

TEST (DroneEngine, modeChangesWaitForTheirMoment)
{
    DroneEngine d;
    d.prepare (44100);
    d.setNote (57);
    const double target2 = d.voiceGlide (2).target;
    d.setMode (1);   // Cluster
    EXPECT_EQ (d.sawLevel(), 0.0);
    EXPECT_EQ (d.voiceGlide (2).target, target2);   // intervals wait for the next note
    EXPECT_EQ (d.cutoffHz(), 800.0);                  // the cutoff for the next tick
    d.setDynamics (0.0, 1.0);
    EXPECT_EQ (d.cutoffHz(), 700.0);
    d.setNote (57);
    EXPECT_NEAR (d.voiceGlide (2).target, noteToHz (59), 1e-9);

    d.setMode (3);
    EXPECT_EQ (d.sawLevel(), 0.18);   // the saw level at once
}

TEST (DroneEngine, razorCarriesAConstantSawLayerWhateverTheVoiceDoes)
{
    // Before a note, every mode plays the same preset chord through the same filters; what
    // Razor adds to Open Fifth is its saw layer alone.
    DroneEngine razor, fifth, cluster;
    razor.prepare (44100);
    fifth.prepare (44100);
    cluster.prepare (44100);
    razor.setMode (3);
    cluster.setMode (1);
    const auto r = run (razor, 44100), f = run (fifth, 44100);

    std::vector<double> sawLeft, sawRight;
    for (size_t n = 0; n < r.left.size(); ++n)
    {
        sawLeft.push_back (r.left[n] - f.left[n]);
        sawRight.push_back (r.right[n] - f.right[n]);
    }
    for (size_t n = 0; n < sawLeft.size(); ++n)
        ASSERT_NEAR (sawLeft[n], sawRight[n], 1e-12) << "the same in both channels, sample " << n;
    // Voice 1's saw alone reaches 110 Hz: a sawtooth's fundamental is 2 / pi of its peak.
    EXPECT_NEAR (measure::magnitudeAt (sawLeft, 0, 32768, 110, 44100), 0.18 * 2 / M_PI, 0.01);
    EXPECT_LT (measure::magnitudeAt (sawLeft, 0, 32768, 165, 44100), 0.002);

    // Open Fifth and Cluster have no saw at all: before a note they sound exactly alike.
    EXPECT_EQ (run (cluster, 44100).left, f.left);
}

TEST (DroneEngine, loudnessSetsTheLevelBetweenAFloorAndACeiling)
{
    struct Case { double loudness, amplitude; };
    for (auto c : { Case { 0, 0.15 }, Case { 1, 0.4 }, Case { 4, 0.4 }, Case { -1, 0.15 }, Case { 0.25, 0.15 + 0.25 * 0.125 } })
    {
        DroneEngine d;
        d.prepare (48000);
        d.setDynamics (c.loudness, 0.5);
        EXPECT_NEAR (d.level().target, c.amplitude, 1e-12) << c.loudness;
        EXPECT_EQ (d.level().remaining, 960);
    }
}

// Brightness opens every voice's low-pass from 400 Hz (a dull voice) to the mode's full cutoff
// (a bright one). Heard on the preset chord: each upper voice against the same voice of a dull
// twin, the ratio the filters' responses at the two cutoffs predict.
TEST (DroneEngine, brightnessOpensTheFiltersFromFourHundredHertzToTheModesCutoff)
{
    const double rate = 44100;
    auto response = [rate] (double cutoff, double f)   // |H| of the voices' low-pass at f
    {
        ResonantLowpass filter;
        filter.prepare (rate);
        filter.setParams (cutoff, 0.4);
        const std::complex<double> z = std::polar (1.0, -2 * M_PI * f / rate);
        return filter.gain / std::abs (1.0 + filter.a1 * z + filter.a2 * z * z);
    };

    struct Case { int mode; double brightness, cutoff; };   // modes without a saw layer
    for (auto c : { Case { 0, 1.0, 3200 }, Case { 0, 0.5, 1800 }, Case { 0, 0.25, 1100 }, Case { 1, 1.0, 700 }, Case { 4, 1.0, 500 } })
    {
        DroneEngine bright, dull;
        for (auto* d : { &bright, &dull })
        {
            d->prepare (rate);
            d->setMode (c.mode);
        }
        bright.setDynamics (0.0, c.brightness);
        dull.setDynamics (0.0, 0.0);
        const size_t settled = (size_t) (0.1 * rate), length = 32768;
        const auto b = run (bright, (long) (settled + length)), d = run (dull, (long) (settled + length));

        for (double f : { 659.3, 880.0 })   // the two upper voices of the preset chord
        {
            const double heard = measure::peakNear (b.left, settled, length, f, 3.0, rate)
                               / measure::peakNear (d.left, settled, length, f, 3.0, rate);
            EXPECT_NEAR (heard, response (c.cutoff, f) / response (400, f), 0.03 * heard)
                << "mode " << c.mode << ", brightness " << c.brightness << ", voice at " << f << " Hz";
        }
    }
}
