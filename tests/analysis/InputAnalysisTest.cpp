/*
 * Feeds InputAnalysis synthetic signals sample by sample and checks its pitch, loudness,
 * brightness and control tick against values worked out by hand or by a plain reference loop. The
 * flags pitchUpdated and controlTick are read straight after the process call that raised them; a
 * detection falls on each 512th sample. Some tests write to the analyser's own envelopes and
 * sample ring, to measure one rule without waiting for a signal to settle.
 */
#include "analysis/InputAnalysis.h"
#include "dsp/Isa.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    double sine (double f, double rate, long n, double amplitude = 0.5)
    {
        return amplitude * std::sin (2.0 * M_PI * f * (double) n / rate);
    }

    // Note 69 is 440 Hz and each halving takes off 12, so 220 Hz gives 57.
    double midi (double f) { return 12.0 * std::log2 (f / 440.0) + 69.0; }
}

TEST (InputAnalysis, silenceFindsNothing)
{
    InputAnalysis a;
    a.prepare (44100);
    for (int n = 0; n < 44100; ++n)
    {
        a.process (0.0);
        ASSERT_FALSE (a.pitchUpdated);
    }
    EXPECT_EQ (a.note, 36.0);
    EXPECT_EQ (a.loudness, 0.0);
    EXPECT_EQ (a.brightness, 0.0);
    EXPECT_FALSE (a.hasPitch);
}

TEST (InputAnalysis, sineFromSetUpIsFoundOnTheSecondDetectionAtOnce)
{
    InputAnalysis a;
    a.prepare (44100);
    // n counts samples fed, so the last pass is the 1024th. An eighth of the way from 36 to 57
    // would read about 38.6; the expected 57 means that the first accepted detection is taken
    // whole.
    for (long n = 1; n <= 1024; ++n)
    {
        a.process (sine (220, 44100, n - 1));
        if (n < 1024)
        {
            ASSERT_FALSE (a.pitchUpdated) << "sample " << n;   // at 512 half the history is still zero
        }
    }
    ASSERT_TRUE (a.pitchUpdated);
    EXPECT_NEAR (a.note, 57.0, 0.05);   // A3, not one eighth of the way from C2
}

TEST (InputAnalysis, detectsAcrossTheRangeAndRates)
{
    struct Case { double rate, f; };
    // Periods run from 44.1 samples (1000 Hz at 44100) to 441 (100 Hz at 44100), inside the lags
    // 40 to 512 that the detector scans.
    for (auto c : { Case { 44100, 100 }, Case { 44100, 440 }, Case { 44100, 1000 }, Case { 48000, 196 },
                    Case { 96000, 300 }, Case { 22050, 60 }, Case { 8000, 150 } })
    {
        InputAnalysis a;
        a.prepare (c.rate);
        for (long n = 0; n < 8192; ++n)
            a.process (sine (c.f, c.rate, n));
        EXPECT_TRUE (a.hasPitch) << c.f << " Hz at " << c.rate;
        EXPECT_NEAR (a.note, midi (c.f), 0.05) << c.f << " Hz at " << c.rate;
    }
}

TEST (InputAnalysis, anOctaveJumpClosesAnEighthOfTheGapPerDetection)
{
    InputAnalysis a;
    a.prepare (44100);
    long n = 0;
    for (; n < 22050; ++n)
        a.process (sine (220, 44100, n));
    ASSERT_NEAR (a.note, 57.0, 0.05);

    // Once the history holds only the new tone, each detection moves 1/8 of the way to 69.
    for (const long jump = n; n < jump + 1024; ++n)
        a.process (sine (440, 44100, n));
    // Detections made while both tones were in the history may have moved the note by other
    // amounts, so the first ratio starts from wherever it stands now.
    std::vector<double> notes { a.note };
    while (notes.size() < 6)
    {
        a.process (sine (440, 44100, n++));
        if (a.pitchUpdated)
            notes.push_back (a.note);
    }
    for (size_t i = 1; i < notes.size(); ++i)
        EXPECT_NEAR ((69.0 - notes[i]) / (69.0 - notes[i - 1]), 7.0 / 8.0, 0.01) << "detection " << i;

    // From a settled 57, the first full step is 12 / 8 = 1.5 semitones.
    InputAnalysis b;
    b.prepare (44100);
    for (long m = 0; m < 22050; ++m)
        b.process (sine (220, 44100, m));
    // Envelope and note are both set to exactly 57 and the ring is overwritten in place, so
    // detectPitch sees a single tone and a known start.
    b.noteEnv.value = b.note = 57.0;
    for (int k = 0; k < 1024; ++k)   // oldest first from the write index
        b.pitchRing[(size_t) ((b.writeIndex + k) % 1024)] = sine (440, 44100, k);
    b.pitchUpdated = false;
    b.detectPitch();
    ASSERT_TRUE (b.pitchUpdated);
    EXPECT_NEAR (b.note, 58.5, 0.01);
}

TEST (InputAnalysis, detectionsOutsideFortyTo1200HzChangeNothing)
{
    struct Case { double rate, f; };
    // The periods, about 267, 64 and 96 samples, lie within the scanned lags, so it is the
    // frequency limits that must reject them.
    for (auto c : { Case { 8000, 30 }, Case { 96000, 1500 }, Case { 192000, 2000 } })
    {
        InputAnalysis a;
        a.prepare (c.rate);
        for (long n = 0; n < 16384; ++n)
        {
            a.process (sine (c.f, c.rate, n));
            ASSERT_FALSE (a.pitchUpdated) << c.f << " Hz at " << c.rate;
        }
        EXPECT_EQ (a.note, 36.0);
        EXPECT_FALSE (a.hasPitch);
        // The follower still holds its starting 0, although note reads 36: a rejected detection
        // must not reach it.
        EXPECT_EQ (a.noteEnv.value, 0.0);
    }
}

TEST (InputAnalysis, quietInputIsGatedOut)
{
    InputAnalysis a;
    a.prepare (44100);
    for (long n = 0; n < 44100; ++n)
    {
        a.process (sine (220, 44100, n, 0.004));   // rms 0.0028, below the 0.003 gate
        ASSERT_FALSE (a.pitchUpdated);
    }
}

TEST (InputAnalysis, controlTicksComeEveryTwentyMillisecondsFromSetUp)
{
    struct Case { double rate; int period; };
    // The period is the rate times 0.02, but at least one sample: a rate of 40 would give 0.8, and
    // ticks on each sample instead.
    for (auto c : { Case { 44100, 882 }, Case { 48000, 960 }, Case { 8000, 160 }, Case { 40, 1 } })
    {
        InputAnalysis a;
        a.prepare (c.rate);
        std::vector<long> ticks;
        for (long n = 1; n <= 4L * c.period; ++n)
        {
            a.process (0.0);
            if (a.controlTick)
                ticks.push_back (n);
        }
        const std::vector<long> expected { c.period, 2L * c.period, 3L * c.period, 4L * c.period };
        EXPECT_EQ (ticks, expected) << c.rate;
    }
}

TEST (InputAnalysis, loudnessAndBrightnessAreSquaredAndCapped)
{
    struct Case { double level, loudness; };
    // The law is (level / 0.4) squared, capped at 1: 0.1 gives 0.0625, and 0.8 would give 4.
    for (auto c : { Case { 0.2, 0.25 }, Case { 0.4, 1.0 }, Case { 0.8, 1.0 }, Case { 0.1, 0.0625 } })
    {
        InputAnalysis a;
        a.prepare (44100);
        a.levelEnv.value = c.level;   // fed its own value, the follower stays put
        for (int n = 0; n < 882; ++n)
            a.process (c.level);
        ASSERT_TRUE (a.controlTick);
        EXPECT_DOUBLE_EQ (a.loudness, c.loudness) << c.level;
    }

    InputAnalysis a;
    a.prepare (44100);
    a.highEnv = { 5.0, 500.0, 0.075 };
    a.highEnv.attack = a.highEnv.release = 1e300;   // frozen: only the law is measured
    for (int n = 0; n < 882; ++n)
        a.process (0.0);
    // The held 0.075 is half of 0.15, and a half squared is 0.25.
    EXPECT_DOUBLE_EQ (a.brightness, 0.25);
}

TEST (InputAnalysis, prepareStartsAfresh)
{
    InputAnalysis a;
    a.prepare (44100);
    for (long n = 0; n < 4096; ++n)
        a.process (sine (330, 44100, n));
    ASSERT_TRUE (a.hasPitch);

    a.prepare (48000);
    EXPECT_EQ (a.note, 36.0);
    EXPECT_FALSE (a.hasPitch);
    EXPECT_EQ (a.tickPeriod, 960);
    for (double s : a.pitchRing)
        ASSERT_EQ (s, 0.0);
}

// The sums are accumulated sample by sample, on whichever path runs; the detection on its sample
// must see each lag's sum exactly as the plain sum over k in order, up to where the scan stops.
TEST (InputAnalysis, detectorMatchesThePlainLoopBitForBitOnEveryPath)
{
    for (const auto path : isa::allPaths)
    {
        if (! isa::available (path))
            continue;
        // The path stays forced until the end of this pass, so the analyser is both built and run
        // on it.
        const isa::ScopedPath on (path);

        for (double f : { 97.0, 220.0, 311.0, 1000.0 })
        {
            InputAnalysis a;
            a.prepare (44100);
            std::vector<double> x;
            for (long n = 0; n < 3072; ++n)   // the sixth detection falls on the last sample
            {
                x.push_back (sine (f, 44100, n) + 0.3 * sine (2.7 * f, 44100, n) + 0.001 * std::sin ((double) n * 0.37));
                a.process (x.back());
            }
            ASSERT_TRUE (a.pitchUpdated) << f;
            const double* history = x.data() + x.size() - 1024;   // oldest first

            std::vector<double> reference (514, 0.0);
            double runningSum = 0.0;
            int candidate = 0, lag = 1;
            for (; lag <= 512; ++lag)
            {
                double d = 0.0;
                for (int k = 0; k < 512; ++k)
                    d += (history[k] - history[k + lag]) * (history[k] - history[k + lag]);
                runningSum += d;
                // The division is skipped while the running sum is 0, as for an all-zero history,
                // where it would be 0 / 0.
                reference[(size_t) lag] = runningSum > 0.0 ? lag * d / runningSum : 1.0;
                // The first lag from 40 on that is below 0.15 becomes the candidate, which then
                // follows the dip down; the first lag that is no lower ends the scan.
                if (candidate == 0 && lag >= 40 && reference[(size_t) lag] < 0.15)
                    candidate = lag;
                else if (candidate != 0 && reference[(size_t) lag] < reference[(size_t) candidate])
                    candidate = lag;
                else if (candidate != 0)
                    break;
            }
            ASSERT_NE (candidate, 0) << f;
            // Without a break the loop leaves lag at 513, hence the cap. The lag that ended the
            // scan is compared as well.
            for (int t = 1; t <= std::min (lag, 512); ++t)
                ASSERT_EQ (a.cmndf[(size_t) t], reference[(size_t) t]) << isa::name (path) << ", " << f << " Hz, lag " << t;

            // The detection run at once on the same history finds the same.
            const auto accumulated = a.cmndf;
            a.detectPitch();
            EXPECT_EQ (a.cmndf, accumulated) << f;
        }
    }
}
