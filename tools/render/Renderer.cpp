/*
 * Pulls an audio file through a Texture block by block and writes the result as stereo. renderFile
 * settles the parameters first, so a bad setting ends the run before an output is created. The
 * output opens after the input because its target is checked against it. One buffer then serves
 * reading, processing and writing. Errors travel up as an optional string, and an early return
 * destroys the OutputFile, which removes the unfinished file.
 */
#include "Renderer.h"

#include "AudioFiles.h"
#include "core/Presets.h"
#include "core/Texture.h"

#include <cmath>

namespace render
{
namespace
{
    juce::String validIds()
    {
        return juce::StringArray (params::ids.data(), (int) params::ids.size()).joinIntoString (", ");
    }

    // Applies each ID=VALUE as a host's parameter takes it; a value outside the range is clamped
    // and one off the parameter's grid (a choice between two) is snapped, each with a warning.
    std::optional<juce::String> applySettings (TextureParameters& parameters, const juce::StringArray& settings,
                                               const std::function<void (const juce::String&)>& warn)
    {
        for (const auto& setting : settings)
        {
            // Splits at the first "=", so "a=b=c" gives "a" and "b=c". Without any "=", the whole
            // setting becomes the ID and the text is empty.
            const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = setting.fromFirstOccurrenceOf ("=", false, false);
            const int index = params::indexOf (id.toStdString());
            if (index < 0)
                return "unknown parameter " + id + "; valid IDs: " + validIds();

            double value = 0.0;
            if (! parseNumber (text, value))
                return "--set " + id + ": " + text.quoted() + " is not a number";

            const auto& p = params::table[(size_t) index];
            if (value < p.minimum || value > p.maximum)
            {
                value = juce::jlimit ((double) p.minimum, (double) p.maximum, value);
                if (warn)
                    warn ("warning: " + id + " clamped to " + formatNumber (value));
            }

            // Snapping follows clamping, so one setting can cause both warnings. The tolerance
            // hides float rounding: 0.3 as a float is about 0.00000001 off and stays quiet.
            const auto snapped = (double) params::snapped (index, (float) value);
            if (std::abs (snapped - value) > 1.0e-4 && warn)
                warn ("warning: " + id + " snapped to " + formatNumber (snapped)
                      + (p.isChoice() ? " (a choice's index is a whole number)" : ""));

            parameters[index] = params::held (index, (float) value);
        }
        return std::nullopt;
    }
}

std::optional<juce::String> renderFile (const Options& options,
                                        const std::function<void (const juce::String&)>& warn,
                                        const Progress& progress)
{
    InputFile input;
    if (auto error = input.open (options.inputPath))
        return error;

    const int inChannels = input.channels();
    const double sampleRate = input.sampleRate();

    // The parameters as a fresh plug-in's would hold them after the preset and the settings.
    TextureParameters parameters;
    if (options.preset >= 0)
        for (int p = 0; p < params::count; ++p)
            parameters[p] = params::held (p, factoryPresets[(size_t) options.preset].values[(size_t) p]);
    if (auto error = applySettings (parameters, options.settings, warn))
        return error;

    const juce::int64 inputLength = input.lengthInFrames();
    const auto tailSeconds = juce::jlimit (0.0, maxTailSeconds, options.tailSeconds);
    // Rounds to the nearest frame: 0.0333 s at 44100 Hz is 1468.53, so 1469 frames.
    const juce::int64 tailLength = (juce::int64) std::llround (tailSeconds * sampleRate);
    const juce::int64 total = inputLength + tailLength;

    OutputFile output;
    if (auto error = output.open (options.outputPath, input, sampleRate, total))
        return error;

    Texture texture;
    texture.seedPitchPatterns (options.seed);
    texture.prepare (sampleRate, options.blockSize, parameters);

    juce::AudioBuffer<float> buffer (2, options.blockSize);

    for (juce::int64 pos = 0; pos < total; )
    {
        // With 1000 frames in all and blocks of 512, n is 512, then 488. blockSize must be
        // positive, or pos would never advance.
        const int n = (int) std::min<juce::int64> (options.blockSize, total - pos);
        // Processing is in place, so the buffer still holds the previous block's output. Tail
        // blocks skip the read, and without this clear that output would be fed back in as input.
        buffer.clear();

        if (pos < inputLength)
            if (auto error = input.read (buffer, n))
                return error;

        // In place; a mono input is heard on both sides.
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        texture.process (left, inChannels == 1 ? left : right, left, right, n, parameters);

        // A view of the first n frames on the same memory, with no samples copied.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);

        if (auto error = output.write (block, n))
            return error;

        pos += n;
        if (progress)
            progress ((double) pos / (double) total, (double) total / sampleRate);
    }

    // Reached once every block is written; until then the target is untouched.
    return output.commit();
}
}
