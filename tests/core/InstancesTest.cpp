// Many instances in one process, prepared and run from several threads at once, as hosts do:
// nothing they share (the FFT plans, the vectorised functions) may mix them up.

#include "core/Halvorine.h"
#include "support/PlayVoice.h"
#include "support/SungVowel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    // Prepares the instance, then plays two seconds of the sung phrase through it; both
    // channels' output.
    std::vector<float> prepareAndPlay (Halvorine& p)
    {
        p.seedPitchPatterns (7);
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);

        SungVowel voice = SungVowel::phrase (rate);
        std::vector<float> out;
        playThrough (p, (long) (2 * rate), block, [&] { return voice.next(); }, [&] (const auto& heard, long)
        {
            for (int ch = 0; ch < 2; ++ch)
                out.insert (out.end(), heard.getReadPointer (ch), heard.getReadPointer (ch) + heard.getNumSamples());
        });
        return out;
    }
}

TEST (Instances, aDozenPreparedAndRunAtOnceEachSoundAsALoneOne)
{
    constexpr int count = 12, threads = 4;
    std::vector<std::unique_ptr<Halvorine>> instances;
    for (int i = 0; i < count; ++i)
        instances.push_back (std::make_unique<Halvorine>());

    // Every thread waits at the gate, so the prepares collide, the first ones in this process
    // among them (the lone instance comes last).
    std::vector<std::vector<float>> outputs (count);
    std::atomic<int> waiting { threads };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back ([&, t]
        {
            for (--waiting; waiting > 0;)
                std::this_thread::yield();
            for (int i = t; i < count; i += threads)
                outputs[(size_t) i] = prepareAndPlay (*instances[(size_t) i]);
        });
    for (auto& thread : pool)
        thread.join();

    Halvorine lone;
    const auto expected = prepareAndPlay (lone);

    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ (outputs[(size_t) i].size(), expected.size());
        EXPECT_TRUE (outputs[(size_t) i] == expected) << "instance " << i << " sounds unlike a lone instance";
    }
}
