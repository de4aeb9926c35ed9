// The whole processor on a sung voice whose notes are known.

#include "core/Halvorine.h"
#include "dsp/Units.h"
#include "support/Parameters.h"
#include "support/PlayVoice.h"
#include "support/Measure.h"
#include "support/SungVowel.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace
{
    // Runs the voice (scaled by `loudness`, plus a constant offset) through the processor in
    // blocks of 512, stereo, and returns the left output.
    std::vector<double> render (Halvorine& p, SungVowel& voice, double rate, double offset = 0.0, double loudness = 1.0)
    {
        p.setRateAndBufferSizeDetails (rate, 512);
        p.prepareToPlay (rate, 512);
        std::vector<double> out;
        playThrough (p, voice.length(), 512, [&] { return loudness * voice.next() + offset; },
                     [&] (const auto& heard, long) { out.insert (out.end(), heard.getReadPointer (0), heard.getReadPointer (0) + heard.getNumSamples()); });
        return out;
    }

    // Only the Drone sounds.
    void droneAlone (Halvorine& p)
    {
        for (const char* id : { "bloom_level", "glitch_level", "evo_level", "ghost_level" })
            setParameter (p, id, 0);
        setParameter (p, "drone_level", 100);
    }

    // Only the Ghost sounds (the Drone can't be silenced: it sits at -80 dB).
    void ghostAlone (Halvorine& p)
    {
        for (const char* id : { "bloom_level", "drone_level", "glitch_level", "evo_level" })
            setParameter (p, id, 0);
        setParameter (p, "ghost_level", 100);
    }
}

TEST (EndToEnd, theDroneSettlesOnTheChordOfTheLastSungNote)
{
    const double rate = 44100;
    Halvorine p;
    droneAlone (p);
    setParameter (p, "drone_mode", 1);   // Cluster: 0, -1, +2, +4, +11, +14 semitones, 0.3 s glide

    SungVowel voice (rate, { { 57, 1.5 }, { 62, 3.0 } });
    const auto out = render (p, voice, rate);

    const size_t length = 32768, start = out.size() - length;
    const double centre = (double) (start + length / 2) / rate;
    const double base = noteToHz (62);
    const double intervals[] { 0, -1, 2, 4, 11, 14 };
    const double rates[] { 0.03, 0.05, 0.07, 0.04, 0.09, 0.11 }, depths[] { 1.3, 0.65, 2.0, 2.5, 4.0, 5.0 };
    for (int k = 0; k < 6; ++k)
    {
        const double f = measure::semitones (base, intervals[k]) + depths[k] * std::sin (2 * M_PI * rates[k] * centre);
        const double peak = measure::peakNear (out, start, length, f, 3.0, rate);
        const double between = std::max (measure::magnitudeAt (out, start, length, measure::semitones (f, -0.5), rate),
                                          measure::magnitudeAt (out, start, length, measure::semitones (f, 0.5), rate));
        EXPECT_GT (peak, 4 * between) << "voice " << k << " at " << f << " Hz";

        // ... and nothing is left of the chord on the first note.
        const double old = measure::semitones (noteToHz (57), intervals[k]);
        if (k != 3 && k != 1)   // 57 + 4 and 62 - 1 are both near 277-278 Hz
        {
            EXPECT_LT (measure::peakNear (out, start, length, old, 3.0, rate), peak / 4) << "old voice " << k;
        }
    }
}

TEST (EndToEnd, droneLevelZeroIsMinusEightyDecibelsNotSilence)
{
    const double rate = 48000;
    std::vector<double> outputs[2];
    for (int run = 0; run < 2; ++run)
    {
        Halvorine p;
        droneAlone (p);
        setParameter (p, "drone_level", run == 0 ? 75.0f : 0.0f);   // -20 dB against -80 dB
        SungVowel voice (rate, { { 60, 1.0 } });
        outputs[run] = render (p, voice, rate);
    }

    double loud = 0, quiet = 0;
    for (size_t i = 4000; i < outputs[0].size(); ++i)
    {
        loud = std::max (loud, std::abs (outputs[0][i]));
        quiet = std::max (quiet, std::abs (outputs[1][i]));
    }
    ASSERT_GT (loud, 0.01);
    ASSERT_LT (loud, 0.9);   // the limiter stays out of the way
    EXPECT_NEAR (quiet / loud, 1e-3, 1e-8);
}

TEST (EndToEnd, theGhostCarriesTheOctaveBelowTheSungNote)
{
    const double rate = 44100;
    Halvorine p;
    ghostAlone (p);
    setParameter (p, "ghost_mode", 4);   // Chorus Thicken: taps of 15 to 40 ms

    SungVowel voice (rate, { { 57, 3.0 } });   // A3, 220 Hz: the voice has nothing at 110 Hz
    SungVowel reference (rate, { { 57, 3.0 } });
    const auto out = render (p, voice, rate);
    std::vector<double> in;
    for (long n = 0; n < reference.length(); ++n)
        in.push_back (reference.next());

    const size_t length = 32768, start = out.size() - length;
    const double octaveBelow = measure::peakNear (out, start, length, 110, 2, rate);
    EXPECT_GT (octaveBelow, 1e-3);
    EXPECT_GT (octaveBelow, 10 * measure::peakNear (in, start, length, 110, 2, rate)) << "it is new";
    EXPECT_GT (octaveBelow, 4 * measure::magnitudeAt (out, start, length, measure::semitones (110, -1), rate));
    EXPECT_GT (octaveBelow, 4 * measure::magnitudeAt (out, start, length, measure::semitones (110, 1), rate));
}

// A constant offset on the input, as cheap microphones and interfaces deliver, is taken out
// before the analysis and the engines hear the voice, so whichever engine plays, the offset adds
// nothing to the output's mean (undone, an offset of 0.05 came out as 0.31, from Bloom alone as
// 0.46). On its own, the offset gives an output without an offset; under a sung vowel, the same
// output mean as the vowel alone (the engines' own slow content set aside). The Ghost's phase
// vocoder turns the last bits the offset's first moments leave behind into different slow
// content of its own, so under a voice it is checked by the offset alone.
TEST (EndToEnd, anOffsetOnTheVoiceLeavesNoOffsetInTheOutput)
{
    const double rate = 48000;
    const std::string engines[] { "bloom", "drone", "glitch", "evo", "ghost" };
    for (const auto& engine : engines)
    {
        auto lastSecondMean = [&] (double offset, double loudness)
        {
            Halvorine p;
            for (const auto& other : engines)
                setParameter (p, (other + "_level").c_str(), other == engine ? 100.0f : 0.0f);
            SungVowel voice (rate, { { 57, 2.0 }, { 60, 2.0 } });
            const auto out = render (p, voice, rate, offset, loudness);
            return std::accumulate (out.end() - (long) rate, out.end(), 0.0) / rate;
        };
        EXPECT_LT (std::abs (lastSecondMean (0.05, 0.0)), 0.001) << engine << ", the offset alone";
        if (engine != "ghost")
        {
            EXPECT_LT (std::abs (lastSecondMean (0.05, 1.0) - lastSecondMean (0.0, 1.0)), 0.001) << engine << ", under a voice";
        }
    }
}
