// processBlock must not touch the heap once prepared. This executable's global allocation
// functions count the calls made on a watched thread.

#include "core/Halvorine.h"
#include "support/AllocationCounter.h"
#include "support/Vst3Bundle.h"

#include <gtest/gtest.h>

#include <random>

TEST (RealTime, theCounterSeesAnAllocation)
{
    static int* volatile kept;   // stored where the compiler can't see it go unused
    EXPECT_EQ (allocations::countDuring ([] { kept = new int (3); }), 1);
    delete kept;
}

TEST (RealTime, processBlockNeverAllocates)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 7, 64, 512, 4096 })
        {
            Halvorine p;
            p.setRateAndBufferSizeDetails (rate, block);
            p.prepareToPlay (rate, block);

            // Two seconds of a voice-like signal, the parameters moving between blocks.
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            std::mt19937 random (7);
            const int blocks = std::max (2, (int) (2 * rate) / block);
            long count = 0;
            for (int b = 0; b < blocks; ++b)
            {
                for (int i = 0; i < block; ++i)
                {
                    const double t = (double) (b * block + i) / rate;
                    const float x = (float) (0.4 * std::sin (2 * M_PI * 220 * t) * (0.6 + 0.4 * std::sin (2 * M_PI * 3 * t)));
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                }
                if (b % 4 == 0)
                {
                    auto* parameter = p.getParameters()[(int) (random() % params::count)];
                    parameter->setValueNotifyingHost ((float) (random() % 1000) / 999.0f);
                }
                count += allocations::countDuring ([&] { p.processBlock (buffer, midi); });
            }
            EXPECT_EQ (count, 0) << rate << " Hz, blocks of " << block;
        }
}

TEST (RealTime, varyingBlockSizesWithinOneRunNeverAllocate)
{
    Halvorine p;
    p.setRateAndBufferSizeDetails (48000, 512);
    p.prepareToPlay (48000, 512);

    juce::AudioBuffer<float> storage (2, 8192);
    juce::MidiBuffer midi;
    std::mt19937 random (11);
    long count = 0;
    for (int b = 0; b < 400; ++b)
    {
        const int size = (int) (random() % 8193);   // 0 to 8192, beyond the prepared size too
        for (int i = 0; i < size; ++i)
            storage.setSample (0, i, (float) std::sin (i * 0.05));
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, size);
        count += allocations::countDuring ([&] { p.processBlock (block, midi); });
    }
    EXPECT_EQ (count, 0);
}

// A host may reset the plug-in from its audio thread (a VST3 stopping its processing, an LV2
// activation): clearing every line and engine allocates nothing either.
TEST (RealTime, resetNeverAllocates)
{
    Halvorine p;
    p.setRateAndBufferSizeDetails (48000, 512);
    p.prepareToPlay (48000, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    long count = 0;
    for (int b = 0; b < 20; ++b)
    {
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, (float) std::sin ((b * 512 + i) * 0.05));
        p.processBlock (buffer, midi);
        count += allocations::countDuring ([&] { p.reset(); });
    }
    EXPECT_EQ (count, 0);
}

// The built VST3 bundle through JUCE's VST3 host: the wrapper around processBlock must not
// allocate either. The host sets its channel lists up in the first block; later blocks count.
TEST (RealTime, theHostedVst3NeverAllocatesAfterItsFirstBlocks)
{
    Vst3Bundle bundle;
    ASSERT_TRUE (bundle.found()) << HALVORINE_VST3_PATH;
    juce::String error;
    auto p = bundle.load (48000, 512, error);
    ASSERT_NE (p, nullptr) << error;

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    long count = 0;
    for (int b = 0; b < 100; ++b)
    {
        fillSine (buffer, b * 512L);
        if (b % 10 == 0)
            p->getParameters()[b % 14]->setValue (0.3f);
        const long n = allocations::countDuring ([&] { p->processBlock (buffer, midi); });
        if (b >= 4)
            count += n;
    }
    EXPECT_EQ (count, 0);
}
