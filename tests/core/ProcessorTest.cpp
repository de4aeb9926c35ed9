// The processor as a host sees it: properties, buses, the block frame and the meters.

#include "core/Halvorine.h"
#include "support/Parameters.h"
#include "support/PlayVoice.h"
#include "support/SungVowel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using Set = juce::AudioChannelSet;

    // Brings an instance to the state in which a host would start playing: layout first, then rate
    // and block size, then prepareToPlay. A channel count other than 1 means stereo. The assertion
    // needs a void function, and if the layout is refused it leaves only this helper, with the
    // test marked as failed.
    void prepare (Halvorine& p, int inputs, int outputs, double rate = 44100, int block = 512)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (inputs == 1 ? Set::mono() : Set::stereo());
        layout.outputBuses.add (outputs == 1 ? Set::mono() : Set::stereo());
        ASSERT_TRUE (p.setBusesLayout (layout));
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);
    }

    // Runs one block in place: the buffer holds the input before the call and the output after it,
    // so a test that needs the same input again must refill it.
    void process (Halvorine& p, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }

    // A buffer with one steady value per channel, which makes the expected peak simple arithmetic.
    // `right` is ignored when there is only one channel.
    juce::AudioBuffer<float> constant (int channels, int samples, float left, float right)
    {
        juce::AudioBuffer<float> b (channels, samples);
        for (int i = 0; i < samples; ++i)
        {
            b.setSample (0, i, left);
            if (channels > 1)
                b.setSample (1, i, right);
        }
        return b;
    }
}

// Why the tail is infinite: fifteen seconds after the voice has stopped, the Drone and Pitch Evo
// still sound (about -28 dBFS RMS), so no finite tail would be true.
TEST (Processor, soundsOnLongAfterTheVoiceStops)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    Halvorine p;
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);

    auto voice = SungVowel::phrase (rate);
    double lastSecondEnergy = 0.0;
    // Whole blocks, rounded down: 48000 / 512 gives 93 blocks of voice, and 16 * 48000 / 512 gives
    // 1500 in all.
    const int voiceBlocks = (int) rate / block, totalBlocks = 16 * (int) rate / block;
    long played = 0;
    playThrough (p, (long) totalBlocks * block, block, [&] { return played++ < (long) voiceBlocks * block ? voice.next() : 0.0; },
                 [&] (const auto& heard, long first)
    {
        // Sums the left channel over the last 93 blocks only, the same number of samples as the
        // divisor below.
        if (first >= (long) (totalBlocks - voiceBlocks) * block)
            for (int i = 0; i < heard.getNumSamples(); ++i)
                lastSecondEnergy += (double) heard.getSample (0, i) * heard.getSample (0, i);
    });
    const double rms = std::sqrt (lastSecondEnergy / (voiceBlocks * block));
    // The floor of -200 dB gives total silence a finite reading, which then fails the check. The
    // bound of -40 leaves about 12 dB below the level noted above.
    EXPECT_GT (juce::Decibels::gainToDecibels (rms, -200.0), -40.0);
}

TEST (Processor, answersTheHostsQuestions)
{
    Halvorine p;
    EXPECT_EQ (p.getName(), "Halvorine");
    EXPECT_EQ (p.getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 10);   // the factory presets
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getLatencySamples(), 0);

    // Asserted, because the lines below dereference bus 0 in each direction.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    // No layout has been set on this instance, so stereo in and out is the default.
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
}

// Only asks whether each layout would do and applies none of them, so the cases do not influence
// one another. Disabled buses are refused on either side, as are layouts with more than two
// channels.
TEST (Processor, acceptsMonoAndStereoInAnyPairingAndNothingElse)
{
    Halvorine p;
    struct Case { Set in, out; bool supported; };
    for (const auto& c : { Case { Set::mono(), Set::mono(), true }, Case { Set::mono(), Set::stereo(), true },
                           Case { Set::stereo(), Set::mono(), true }, Case { Set::stereo(), Set::stereo(), true },
                           Case { Set::disabled(), Set::stereo(), false }, Case { Set::stereo(), Set::disabled(), false },
                           Case { Set::create5point1(), Set::stereo(), false }, Case { Set::stereo(), Set::quadraphonic(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, monoInputIsTheVoiceOnItsOwnAndBothOutputsAreWritten)
{
    Halvorine p;
    prepare (p, 1, 2);
    auto buffer = constant (2, 256, 0.5f, 7.0f);   // channel 1 is output only: its content is garbage
    process (p, buffer);

    // The peak is taken after voiceScale. Had channel 1 been mixed in, 0.5 and 7.0 would average
    // 3.75 instead of 0.5.
    EXPECT_FLOAT_EQ (p.inputPeak.load(), (float) (0.5 * Texture::voiceScale));
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_GT (buffer.getMagnitude (ch, 1, 255), 0.0f) << "channel " << ch;   // the engines fade in
        for (int i = 0; i < 256; ++i)
            ASSERT_LT (std::abs (buffer.getSample (ch, i)), 0.1f) << "channel " << ch;   // the 7.0 is gone
    }
}

TEST (Processor, stereoInputIsSummedAndAMonoOutputLeavesChannelOneAlone)
{
    Halvorine p;
    prepare (p, 2, 1);
    auto buffer = constant (2, 256, 0.5f, -0.25f);
    process (p, buffer);

    // The two channels are averaged: (0.5 - 0.25) / 2 = 0.125.
    EXPECT_FLOAT_EQ (p.inputPeak.load(), (float) (0.125 * Texture::voiceScale));
    EXPECT_GT (buffer.getMagnitude (0, 1, 255), 0.0f);
    for (int i = 0; i < 256; ++i)
    {
        // Channel 0 must be overwritten, with no input sample left showing through, while channel
        // 1, which is not an output here, must keep its input.
        ASSERT_NE (buffer.getSample (0, i), 0.5f);
        ASSERT_EQ (buffer.getSample (1, i), -0.25f);
    }
}

TEST (Processor, zeroLengthBlockPublishesSilentMeters)
{
    Halvorine p;
    prepare (p, 2, 2);
    // A loud block first, so that the input meter is known to be above zero and its later 0 must
    // come from the empty block.
    auto loud = constant (2, 64, 0.8f, 0.8f);
    process (p, loud);
    ASSERT_GT (p.inputPeak.load(), 0.0f);

    juce::AudioBuffer<float> empty (2, 0);
    process (p, empty);
    for (auto* meter : { &p.inputPeak, &p.bloomPeak, &p.dronePeak, &p.glitchPeak, &p.evoPeak, &p.ghostPeak })
        EXPECT_EQ (meter->load(), 0.0f);
}

TEST (Processor, inputGainScalesTheVoiceAndRampsOverTwentyMilliseconds)
{
    Halvorine p;
    // -40 dB is a gain of 0.01, which the first block must show from its start.
    setParameter (p, "input", -40);
    prepare (p, 1, 2);   // prepare takes the present gain without a ramp
    // 441 samples are 10 ms at the helper's default rate of 44100 Hz, half of the ramp.
    auto block = constant (2, 441, 0.5f, 0);
    process (p, block);
    EXPECT_FLOAT_EQ (p.inputPeak.load(), (float) (0.01 * 0.5 * Texture::voiceScale));

    setParameter (p, "input", 0);
    // Refilled each time, because process has replaced the input with the output.
    block = constant (2, 441, 0.5f, 0);
    process (p, block);   // half of the 882-sample ramp from 0.01 to 1
    // With a steady input and a rising gain the peak is at the block's end: 0.01 + 0.99 / 2 =
    // 0.505.
    EXPECT_NEAR (p.inputPeak.load(), 0.505 * 0.5 * Texture::voiceScale, 1e-4);
    block = constant (2, 441, 0.5f, 0);
    process (p, block);
    // The second half of the ramp ends at a gain of 1, so the peak is that of the unscaled input.
    EXPECT_FLOAT_EQ (p.inputPeak.load(), (float) (0.5 * Texture::voiceScale));

    setParameter (p, "input", 12);
    // Preparing again takes up the new gain at once, so 16 samples are enough to read it; 12 dB is
    // a factor of about 3.98.
    prepare (p, 1, 2);
    block = constant (2, 16, 0.5f, 0);
    process (p, block);
    EXPECT_NEAR (p.inputPeak.load(), std::pow (10.0, 12.0 / 20.0) * 0.5 * Texture::voiceScale, 1e-5);
}

TEST (Processor, nonFiniteInputCountsAsSilenceAndLeavesThePluginWorking)
{
    Halvorine p;
    prepare (p, 2, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float max = std::numeric_limits<float>::max();

    auto burst = constant (2, 512, nan, inf);
    // Samples 0, 6, 12 and so on hold the largest float in both channels; 3, 9, 15 and so on hold
    // -infinity beside it; the rest keep NaN beside infinity.
    for (int i = 0; i < 512; i += 3)
    {
        burst.setSample (0, i, -inf);
        burst.setSample (1, i, max);   // with its partner, overflows the sum
        if (i % 2 == 0)
            burst.setSample (0, i, max);
    }
    process (p, burst);
    EXPECT_TRUE (std::isfinite (p.inputPeak.load()));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (burst.getSample (ch, i)));

    // The engines carry sound over from block to block, so a NaN that got into their state would
    // come out here, although this input is ordinary. The exact peak shows that the input stage
    // has recovered too.
    auto after = constant (2, 256, 0.5f, 0.5f);
    process (p, after);
    EXPECT_FLOAT_EQ (p.inputPeak.load(), (float) (0.5 * Texture::voiceScale));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (after.getSample (ch, i)));
}

TEST (Processor, blocksBeforeAnyPrepareComeOutSilent)
{
    Halvorine p;
    // The buffer starts at 0.5, so silence afterwards means that it was actively cleared, not left
    // as it was.
    auto buffer = constant (2, 128, 0.5f, 0.5f);
    process (p, buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);
    EXPECT_EQ (p.inputPeak.load(), 0.0f);
}

TEST (Processor, runsAtEveryRateAndBlockSize)
{
    for (double rate : { 8000.0, 44100.0, 192000.0 })
    {
        Halvorine p;
        prepare (p, 2, 2, rate, 64);
        // One instance takes the sizes in turn, so its state has to survive going from 64 to 4096
        // samples, 64 times the prepared size, and then down to 3.
        for (int size : { 1, 7, 64, 4096, 3 })   // larger than prepared too
        {
            auto buffer = constant (2, size, 0.25f, -0.25f);
            process (p, buffer);
            // 0.25 and -0.25 add up to exactly zero, so the comparison needs no tolerance.
            EXPECT_EQ (p.inputPeak.load(), 0.0f) << "opposite channels cancel";
        }
    }
}

// Any rate a host may pass or a file header may carry, from 1 Hz to several megahertz, every
// engine at its loudest and the input at its highest gain: the voice, then bursts of NaN,
// infinity, huge and denormal values and full-scale squares. Each engine either sounds or keeps
// quiet where the rate leaves it nothing to do, but nothing reads or writes outside a buffer
// (the sanitized build checks that too), and every output sample is finite and within the
// limiter's ceiling (at the master's 0 dB).
TEST (Processor, anyRateFromOneHertzToMegahertzGivesFiniteOutputWithinTheCeiling)
{
    constexpr float ceiling = 0.98f;
    for (const double rate : { 1.0, 2.0, 3.0, 7.0, 31.0, 100.0, 999.0, 4000.0, 22050.0, 384000.0, 2822400.0, 6144000.0 })
    {
        Halvorine p;
        // Prepared before the parameters are set, so the highest gain and levels reach an instance
        // that is already set up.
        prepare (p, 2, 2, rate, 256);
        setParameter (p, "input", 1000.0f);   // clamped to its highest
        for (const char* level : { "bloom_level", "drone_level", "glitch_level", "evo_level", "ghost_level" })
            setParameter (p, level, 1000.0f);

        // The voice is generated for at least 8000 Hz. At lower rates its samples are simply fed
        // in as they are, one per frame.
        auto voice = SungVowel::phrase (std::max (rate, 8000.0));
        // Seven values, matching the % 7 below. 1e-40f is denormal, being under the smallest
        // normal float of about 1.2e-38.
        const float burst[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e30f, 1e-40f, 1.0f, -1.0f };
        juce::AudioBuffer<float> b (2, 256);
        for (int n = 0; n < 40; ++n)
        {
            for (int i = 0; i < 256; ++i)
            {
                // Blocks 0 to 23 carry the voice, 24 to 31 the burst and 32 to 39 a square wave of
                // 16 samples up and 16 down. Adding n to the burst index starts each block at a
                // different value.
                const auto x = n < 24 ? (float) voice.next()
                             : n < 32 ? burst[(size_t) ((n + i) % 7)]
                                      : (i / 16) % 2 == 0 ? 1.0f : -1.0f;
                b.setSample (0, i, x);
                // Even blocks have equal channels, which sum to the full signal. In odd blocks the
                // right channel is negated, so finite samples cancel to silence, while infinities
                // of opposite sign add up to NaN.
                b.setSample (1, i, n % 2 == 0 ? x : -x);
            }
            process (p, b);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                {
                    const float y = b.getSample (c, i);
                    // Checked sample by sample, so a failure names the value, the rate and the
                    // block, and the block number tells which kind of input was playing.
                    ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= ceiling) << y << " at " << rate << " Hz, block " << n;
                }
        }
    }
}
