// The sound alone, with no framework: renders a few seconds of a sung phrase through a Texture
// and says what came out. Built without any JUCE include path, so its build fails if anything of
// the sound includes JUCE; it fails itself if the texture is silent or not finite.

#include "core/Texture.h"
#include "support/SungVowel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

int main()
{
    constexpr double rate = 48000;
    constexpr int block = 512, seconds = 3;

    Texture texture;
    const TextureParameters parameters;   // the defaults
    texture.seedPitchPatterns (1);
    texture.prepare (rate, block, parameters);

    auto voice = SungVowel::phrase (rate);
    std::vector<float> left (block), right (block);
    double peak = 0, energy = 0;
    long samples = 0;
    for (int b = 0; b < (int) (seconds * rate) / block; ++b)
    {
        for (int i = 0; i < block; ++i)
            left[(size_t) i] = right[(size_t) i] = (float) voice.next();
        texture.process (left.data(), right.data(), left.data(), right.data(), block, parameters);   // in place

        for (int i = 0; i < block; ++i)
            for (const float x : { left[(size_t) i], right[(size_t) i] })
            {
                if (! std::isfinite (x))
                {
                    std::fprintf (stderr, "sound check: a sample that is not a number, at %ld\n", samples + i);
                    return 1;
                }
                peak = std::max (peak, (double) std::abs (x));
                energy += (double) x * x;
            }
        samples += block;
    }

    const double rms = std::sqrt (energy / (2.0 * (double) samples));
    std::printf ("sound check: %d s of a sung phrase at %g Hz through the sound alone: peak %.1f dBFS, RMS %.1f dBFS\n",
                 seconds, rate, 20 * std::log10 (peak), 20 * std::log10 (rms));
    if (rms < 1e-3)
    {
        std::fprintf (stderr, "sound check: the texture is silent\n");
        return 1;
    }
    return 0;
}
