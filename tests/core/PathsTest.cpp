// The whole sound on every instruction-set path the processor has, against the scalar path
// (the C library's functions in double precision, one value at a time): each engine alone stays
// within the bounds a change of implementation must keep, and the same inputs on the same path
// give the same samples.

#include "core/Texture.h"
#include "dsp/Isa.h"
#include "support/PlayVoice.h"
#include "support/SungVowel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    constexpr double rate = 48000;

    // Two seconds of the sung phrase and a second of silence, in blocks of 512, with only
    // `engine` sounding (the Drone sits at -80 dB when its level is 0); both outputs, interleaved.
    std::vector<float> renderAlone (const char* engine)
    {
        TextureParameters parameters;
        for (int level = params::firstLevel; level < params::firstChoice; ++level)
            parameters[level] = std::string (params::ids[(size_t) level]) == engine ? 100.0f : 0.0f;
        Texture t;
        t.seedPitchPatterns (3);
        t.prepare (rate, 512, parameters);

        auto voice = SungVowel::phrase (rate);
        std::vector<float> out;
        long played = 0;
        const auto voiceSamples = (long) (2 * rate);
        playThrough (t, parameters, (long) (3 * rate) / 512 * 512, 512, [&] { return played++ < voiceSamples ? voice.next() : 0.0; },
                     [&] (const auto& heard, long)
        {
            for (int i = 0; i < heard.getNumSamples(); ++i)
            {
                out.push_back (heard.getSample (0, i));
                out.push_back (heard.getSample (1, i));
            }
        });
        return out;
    }

    // Signal-to-difference ratio of x against the reference, in dB.
    double sdr (const std::vector<float>& reference, const std::vector<float>& x)
    {
        double signal = 0, difference = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            signal += (double) reference[i] * reference[i];
            difference += ((double) x[i] - reference[i]) * ((double) x[i] - reference[i]);
        }
        return difference == 0 ? INFINITY : 10.0 * std::log10 (signal / difference);
    }
}

TEST (Paths, everyPathRendersEachEngineWithinItsBoundOfTheScalarPath)
{
    // The Ghost's phase vocoder is chaotic (one ulp can change which bin wins a frame), so only
    // its level is held to the scalar path's.
    struct Case { const char* engine; double minimumSdr; };
    for (auto c : { Case { "drone_level", 100 }, Case { "glitch_level", 100 }, Case { "evo_level", 100 },
                    Case { "bloom_level", 90 }, Case { "ghost_level", -INFINITY } })
    {
        std::vector<float> reference;
        {
            const isa::ScopedPath on (isa::Path::scalar);
            reference = renderAlone (c.engine);
        }

        for (auto path : isa::allPaths)
        {
            if (! isa::available (path) || path == isa::Path::scalar)
                continue;
            const isa::ScopedPath on (path);
            const auto x = renderAlone (c.engine);
            ASSERT_EQ (x, renderAlone (c.engine)) << c.engine << " on " << isa::name (path) << ": not the same twice";
            EXPECT_GE (sdr (reference, x), c.minimumSdr) << c.engine << " on " << isa::name (path);

            double level = 0, referenceLevel = 0;
            for (size_t i = 0; i < x.size(); ++i)
            {
                level += (double) x[i] * x[i];
                referenceLevel += (double) reference[i] * reference[i];
            }
            EXPECT_NEAR (10.0 * std::log10 (level / referenceLevel), 0.0, 0.5) << c.engine << " on " << isa::name (path);
        }
    }
}
