/*
 * Sends known signals through Stft one sample at a time and checks what comes back. Each test
 * calls prepare with a frame callback first, because that callback gets every spectrum between the
 * forward and the inverse transform and may change it in place. A frame spans 2048 samples and a
 * new one starts every 512, so the output runs 2048 calls behind the input. The assertions at the
 * top check at compile time that the owners of such callbacks cannot be copied or moved.
 */
#include "dsp/Stft.h"
#include "engines/PitchShifterPV.h"
#include "engines/SpectralAverager.h"

#include <gtest/gtest.h>

#include <random>
#include <type_traits>
#include <vector>

// The frame callback holds its owner's `this`: a copy or a move would call back into the original.
static_assert (! std::is_copy_constructible_v<Stft> && ! std::is_move_constructible_v<Stft>);
static_assert (! std::is_copy_constructible_v<SpectralAverager> && ! std::is_move_constructible_v<SpectralAverager>);
static_assert (! std::is_copy_constructible_v<PitchShifterPV> && ! std::is_move_constructible_v<PitchShifterPV>);
static_assert (! std::is_copy_assignable_v<SpectralAverager> && ! std::is_move_assignable_v<PitchShifterPV>);

namespace
{
    // Leaves the spectrum as it is, so the output must equal the input, delayed.
    Stft::Callback untouched() { return [] (float*, int) {}; }

    std::vector<float> push (Stft& stft, const std::vector<float>& input)
    {
        std::vector<float> out;
        for (float x : input)
            out.push_back (stft.processSample (x));
        return out;
    }
}

TEST (Stft, anImpulseComesOutOnceAfterExactly2048CallsWithGainOne)
{
    Stft stft;
    stft.prepare (untouched());
    std::vector<float> input (8192, 0.0f);
    input[0] = 1.0f;
    const auto out = push (stft, input);
    // out[n] answers call n, counted from 0. The impulse lies in four overlapping frames (2048 /
    // 512), whose shares must add up to one.
    for (size_t n = 0; n < out.size(); ++n)
        ASSERT_NEAR (out[n], n == 2048 ? 1.0f : 0.0f, 1e-6f) << "call " << n;
}

TEST (Stft, aConstantBecomesOneFromCall2048On)
{
    Stft stft;
    stft.prepare (untouched());
    const auto out = push (stft, std::vector<float> (10000, 1.0f));
    for (size_t n = 0; n < 2048; ++n)
        ASSERT_NEAR (out[n], 0.0f, 1e-6f) << "call " << n;   // silence within float precision
    for (size_t n = 2048; n < out.size(); ++n)
        ASSERT_NEAR (out[n], 1.0f, 1e-5f) << "call " << n;
}

TEST (Stft, aZeroingCallbackGivesSilence)
{
    Stft stft;
    // Each bin is a pair of floats, real then imaginary, hence 2 * numBins values to clear.
    stft.prepare ([] (float* bins, int numBins) { std::fill (bins, bins + 2 * numBins, 0.0f); });
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1, 1);
    for (int n = 0; n < 10000; ++n)
        ASSERT_EQ (stft.processSample (noise (random)), 0.0f);
}

TEST (Stft, callsBackOncePer512PushesFirstOnThe512th)
{
    Stft stft;
    std::vector<int> calls;
    int pushes = 0, bins = 0;
    stft.prepare ([&] (float*, int numBins) { calls.push_back (pushes); bins = numBins; });
    // The loop counter is the variable the callback captured, so it records the number of the call
    // in progress, counted from 1.
    for (pushes = 1; pushes <= 2048; ++pushes)
        stft.processSample (0.5f);
    EXPECT_EQ (calls, (std::vector<int> { 512, 1024, 1536, 2048 }));
    EXPECT_EQ (bins, 1025);
}

TEST (Stft, theCallbackSeesTheWindowedSpectrumOfTheLast2048Inputs)
{
    // A cosine on bin 64: its windowed spectrum is 0.25 N at bins 63 and 65 and 0.5 N at 64.
    Stft stft;
    std::vector<float> magnitude (1025);
    stft.prepare ([&] (float* b, int numBins)
    {
        for (int k = 0; k < numBins; ++k)
            magnitude[(size_t) k] = std::hypot (b[2 * k], b[2 * k + 1]);
    });
    for (int n = 0; n < 2048; ++n)
        stft.processSample ((float) std::cos (2 * M_PI * 64 * n / 2048.0));
    // A unit cosine puts half its amplitude in bin 64 and the window averages one half: 0.25 *
    // 2048 = 512, with 256 in each neighbour.
    EXPECT_NEAR (magnitude[64], 0.25f * 2048, 0.5f);
    EXPECT_NEAR (magnitude[63], 0.125f * 2048, 0.5f);
    EXPECT_NEAR (magnitude[65], 0.125f * 2048, 0.5f);
    EXPECT_LT (magnitude[70], 0.5f);
}

TEST (Stft, aSecondPrepareLetsNothingOldThrough)
{
    Stft stft;
    stft.prepare (untouched());
    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-1, 1);
    // 3000 is 5 * 512 + 440, so the second prepare comes partway to the next frame, with noise
    // still held.
    for (int n = 0; n < 3000; ++n)
        stft.processSample (noise (random));

    int calls = 0;
    stft.prepare ([&] (float*, int) { ++calls; });
    for (int n = 0; n < 8192; ++n)
        ASSERT_EQ (stft.processSample (0.0f), 0.0f) << "call " << n;
    EXPECT_EQ (calls, 16);   // only the new callback runs
}
