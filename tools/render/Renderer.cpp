/*
 * Renders one audio file offline through a processor built for that run. The input is opened, the
 * preset and then the settings are applied, and the bus layout is set from the input's channel
 * count before the output is opened, so an error in those steps ends the run without opening it.
 * Then a loop reads, processes and writes one block at a time until input and tail are done, and
 * commit finishes the output. Errors come back as optional strings, and nullopt means success.
 */
#include "Renderer.h"

#include "AudioFiles.h"
#include "core/Halvorine.h"

#include <cmath>

namespace render
{
namespace
{
    juce::String validIds()
    {
        return juce::StringArray (params::ids.data(), (int) params::ids.size()).joinIntoString (", ");
    }

    // Applies each ID=VALUE through the parameter object, as a host would; a value outside the
    // range is clamped and one off the parameter's grid (a choice between two) is snapped, each
    // with a warning.
    std::optional<juce::String> applySettings (Halvorine& processor, const juce::StringArray& settings,
                                               const std::function<void (const juce::String&)>& warn)
    {
        for (const auto& setting : settings)
        {
            // Only the first "=" splits, so a further one stays in the value. The ID is trimmed
            // here, while spaces around the value are left to parseNumber.
            const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = setting.fromFirstOccurrenceOf ("=", false, false);
            auto* p = processor.apvts.getParameter (id);
            if (p == nullptr)
                return "unknown parameter " + id + "; valid IDs: " + validIds();

            double value = 0.0;
            if (! parseNumber (text, value))
                return "--set " + id + ": " + text.quoted() + " is not a number";

            const auto range = p->getNormalisableRange();
            if (value < range.start || value > range.end)
            {
                value = juce::jlimit ((double) range.start, (double) range.end, value);
                if (warn)
                    warn ("warning: " + id + " clamped to " + formatNumber (value));
            }

            // The range works in float, so 0.3 comes back as about 0.30000001; the tolerance of
            // 1.0e-4 keeps such rounding from causing a warning.
            const auto snapped = (double) range.snapToLegalValue ((float) value);
            if (std::abs (snapped - value) > 1.0e-4 && warn)
                warn ("warning: " + id + " snapped to " + formatNumber (snapped)
                      + (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr ? " (a choice's index is a whole number)" : ""));

            // JUCE's convertTo0to1 snaps to the legal value itself, so passing the unsnapped value
            // sets the parameter to what the warning announced.
            p->setValueNotifyingHost (p->convertTo0to1 ((float) value));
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

    Halvorine processor;
    if (options.preset >= 0)
        processor.setCurrentProgram (options.preset);
    if (auto error = applySettings (processor, options.settings, warn))
        return error;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! processor.setBusesLayout (layout))
        return "the processor refused a " + juce::String (inChannels) + "-channel input";

    const juce::int64 inputLength = input.lengthInFrames();
    const auto tailSeconds = juce::jlimit (0.0, maxTailSeconds, options.tailSeconds);
    // Rounded to the nearest frame: 0.5 s at 44100 Hz gives 22050 frames.
    const juce::int64 tailLength = (juce::int64) std::llround (tailSeconds * sampleRate);
    const juce::int64 total = inputLength + tailLength;

    OutputFile output;
    if (auto error = output.open (options.outputPath, input, sampleRate, total))
        return error;

    processor.seedPitchPatterns (options.seed);
    // Stores the rate and block size in the base class, which prepareToPlay does not do, so that
    // getSampleRate and getBlockSize answer correctly from inside it.
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);

    juce::AudioBuffer<float> buffer (2, options.blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 pos = 0; pos < total; )
    {
        const int n = (int) std::min<juce::int64> (options.blockSize, total - pos);
        // Processing is in place, so without this the tail would feed the previous block's output
        // back in as input.
        buffer.clear();

        if (pos < inputLength)
            if (auto error = input.read (buffer, n))
                return error;

        // Refers to buffer's memory without copying, but is only n samples long. With 1000 frames
        // and blocks of 512, the second block has 488.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        processor.processBlock (block, midi);

        if (auto error = output.write (block, n))
            return error;

        pos += n;
        if (progress)
            progress ((double) pos / (double) total, (double) total / sampleRate);
    }

    // Reached only when every block was written; an earlier return leaves the unfinished output to
    // its destructor.
    return output.commit();
}
}
