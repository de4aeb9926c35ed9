#include "engines/SpectralAverager.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (SpectralAverager, silenceStaysSilent)
{
    SpectralAverager s;
    s.prepare();
    for (int n = 0; n < 20000; ++n)
        ASSERT_EQ (s.processSample (0.0f), 0.0f);
}

TEST (SpectralAverager, aClickEntersWithWeightThreeHundredthsThenDecays)
{
    // An impulse on the first push lies in the first four frames at window positions 1536,
    // 1024, 512 and 0, where the window is 0.5, 1, 0.5 and 0; its spectrum is flat.
    SpectralAverager s;
    s.prepare();
    std::vector<double> expected;
    double avg = 0;
    for (double w : { 0.5, 1.0, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0 })
        expected.push_back (avg = avg * 0.97 + 0.03 * w);

    for (size_t frame = 0; frame < expected.size(); ++frame)
    {
        for (int n = 0; n < 512; ++n)
            s.processSample (frame == 0 && n == 0 ? 1.0f : 0.0f);
        for (size_t k : { 0u, 1u, 100u, 700u, 1024u })
            ASSERT_NEAR (s.averages()[k], expected[frame], 1e-6) << "frame " << frame + 1 << ", bin " << k;
    }
    EXPECT_NEAR (s.averages()[5] / expected[5], 0.97 * 0.97, 1e-5);   // 0.97 per silent frame
}

TEST (SpectralAverager, aSteadySineSettlesToItselfDelayedBy2048)
{
    const double rate = 48000, f = 40 * rate / 2048;   // centred on bin 40
    SpectralAverager s;
    s.prepare();
    std::vector<double> in, out;
    for (int n = 0; n < 512 * 400; ++n)
    {
        in.push_back (0.5 * std::sin (2 * M_PI * f * n / rate));
        out.push_back (s.processSample ((float) in.back()));
    }

    // Averages are at 1 - 0.97^frames of their final value: about 63 % after 33 frames, more
    // than 95 % after 100.
    auto levelAt = [&] (int frame) { return measure::rms (out, (size_t) frame * 512, 2048) / measure::rms (in, 0, 2048); };
    EXPECT_NEAR (levelAt (35), 1 - std::pow (0.97, 35), 0.04);
    EXPECT_GT (levelAt (104), 0.95);

    for (size_t n = 512 * 350; n < out.size(); ++n)
        ASSERT_NEAR (out[n], in[n - 2048], 2e-3) << "sample " << n;
}

TEST (SpectralAverager, aSecondPrepareClearsTheAverages)
{
    SpectralAverager s;
    s.prepare();
    for (int n = 0; n < 5000; ++n)
        s.processSample ((float) std::sin (n * 0.1));
    s.prepare();
    for (float a : s.averages())
        ASSERT_EQ (a, 0.0f);
    for (int n = 0; n < 5000; ++n)
        ASSERT_EQ (s.processSample (0.0f), 0.0f);
}

// After the input stops, every bin is resynthesised from its average at phase zero: a steady
// tone carries on at its own frequency, fading by 0.97 per frame.
TEST (SpectralAverager, afterSilenceTheAveragesSoundOnAndFade)
{
    const double rate = 48000, f = 40 * rate / 2048;
    SpectralAverager s;
    s.prepare();
    std::vector<double> out;
    const int toneEnd = 512 * 300;
    for (int n = 0; n < toneEnd + 512 * 40; ++n)
        out.push_back (s.processSample (n < toneEnd ? (float) (0.5 * std::sin (2 * M_PI * f * n / rate)) : 0.0f));

    // Frames holding no tone at all start four hops after it ends; their output leaves
    // 2048 samples later.
    const size_t start = (size_t) toneEnd + 2048 + 4 * 512;
    const double level = measure::rms (out, start, 2048);
    EXPECT_GT (level, 0.05);
    EXPECT_GT (measure::magnitudeAt (out, start, 2048, f, rate), 0.9 * std::sqrt (2.0) * level);   // at the tone's frequency

    const double later = measure::rms (out, start + 10 * 512, 2048);
    EXPECT_NEAR (later / level, std::pow (0.97, 10), 0.02);
}
