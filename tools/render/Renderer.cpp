#include "Renderer.h"

#include "core/Halvorine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace render
{
namespace
{
    bool parseNumber (const juce::String& text, double& result)
    {
        const auto utf8 = text.trim().toStdString();
        if (utf8.empty())
            return false;

        char* end = nullptr;
        errno = 0;
        const double value = std::strtod (utf8.c_str(), &end);
        if (end != utf8.c_str() + utf8.size() || errno == ERANGE || ! std::isfinite (value))
            return false;

        result = value;
        return true;
    }

    bool parseInteger (const juce::String& text, juce::int64& result)
    {
        const auto utf8 = text.trim().toStdString();
        if (utf8.empty())
            return false;

        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll (utf8.c_str(), &end, 10);
        if (end != utf8.c_str() + utf8.size() || errno == ERANGE)
            return false;

        result = (juce::int64) value;
        return true;
    }

    juce::String validIds()
    {
        return juce::StringArray (params::ids.data(), (int) params::ids.size()).joinIntoString (", ");
    }

    juce::String formatNumber (double v)
    {
        return juce::String (v, v == std::floor (v) ? 0 : 1);
    }
}

juce::String usage()
{
    return "usage: halvorine-render IN OUT [--set ID=VALUE]... [--block N] [--seed N] [--tail SECONDS]\n"
           "                       [--list-params] [--help]\n"
           "\n"
           "Renders the audio file IN (mono or stereo WAV, AIFF or FLAC) through Halvorine into OUT,\n"
           "a stereo 32-bit float WAV at IN's sample rate, followed by SECONDS of tail (default 0).\n"
           "\n"
           "  --set ID=VALUE   set a parameter to its real value (dB, 0..100, or a choice index)\n"
           "  --block N        block size, 1..65536 (default 512)\n"
           "  --seed N         seed of the pitch pattern generator (default 1)\n"
           "  --tail SECONDS   silence processed after IN (default 0)\n"
           "  --list-params    list the parameters and exit\n"
           "  --help           show this text and exit\n";
}

std::optional<juce::String> parseArguments (const juce::StringArray& args, Options& options)
{
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        auto value = [&] (juce::String& out) -> bool
        {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };

        juce::String v;
        if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--list-params")
            options.listParams = true;
        else if (arg == "--set")
        {
            if (! value (v))
                return "--set needs ID=VALUE";
            if (! v.containsChar ('='))
                return "--set " + v + ": expected ID=VALUE";
            options.settings.add (v);
        }
        else if (arg == "--block")
        {
            juce::int64 n = 0;
            if (! value (v) || ! parseInteger (v, n) || n < 1 || n > 65536)
                return "--block: the block size must be a whole number from 1 to 65536";
            options.blockSize = (int) n;
        }
        else if (arg == "--seed")
        {
            if (! value (v) || ! parseInteger (v, options.seed))
                return "--seed: the seed must be a whole number";
        }
        else if (arg == "--tail")
        {
            double seconds = 0.0;
            if (! value (v) || ! parseNumber (v, seconds) || seconds < 0.0)
                return "--tail: the tail must be a number of seconds, 0 or more";
            options.tailSeconds = seconds;
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
            return "unknown option " + arg + " (try --help)";
        else
            positional.add (arg);
    }

    if (options.help || options.listParams)
        return std::nullopt;

    if (positional.size() != 2)
        return "expected IN and OUT (try --help)";

    options.inputPath = positional[0];
    options.outputPath = positional[1];
    return std::nullopt;
}

juce::String describeParameters()
{
    Halvorine processor;
    juce::String text;

    for (const auto* id : params::ids)
    {
        auto* p = processor.apvts.getParameter (id);
        const auto range = p->getNormalisableRange();
        const auto def = range.convertFrom0to1 (p->getDefaultValue());
        text << juce::String (id).paddedRight (' ', 14) << p->getName (64).paddedRight (' ', 17);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
        {
            text << "choice 0.." << (choice->choices.size() - 1) << ", default " << (int) def << ": ";
            for (int c = 0; c < choice->choices.size(); ++c)
                text << (c > 0 ? ", " : "") << c << " " << choice->choices[c];
        }
        else
        {
            text << formatNumber (range.start) << " to " << formatNumber (range.end);
            if (p->getLabel().isNotEmpty())
                text << " " << p->getLabel();
            text << ", step 0.1, default " << formatNumber (def);
        }
        text << "\n";
    }
    return text;
}

std::optional<juce::String> renderFile (const Options& options,
                                        const std::function<void (const juce::String&)>& warn,
                                        const Progress& progress)
{
    const juce::File inFile (juce::File::getCurrentWorkingDirectory().getChildFile (options.inputPath));
    const juce::File outFile (juce::File::getCurrentWorkingDirectory().getChildFile (options.outputPath));

    if (! inFile.existsAsFile())
        return "cannot find " + options.inputPath;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inFile));
    if (reader == nullptr)
        return "cannot read " + options.inputPath + ": not a supported audio file (WAV, AIFF or FLAC)";

    const int inChannels = (int) reader->numChannels;
    const double sampleRate = reader->sampleRate;
    if (inChannels < 1 || inChannels > 2)
        return options.inputPath + " has " + juce::String (inChannels) + " channels; only mono and stereo are supported";
    if (! (sampleRate > 0.0))
        return options.inputPath + " has no valid sample rate";

    Halvorine processor;

    for (const auto& setting : options.settings)
    {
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

        // Through the parameter object, like a host: the range snaps the value to its grid.
        p->setValueNotifyingHost (p->convertTo0to1 ((float) value));
    }

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! processor.setBusesLayout (layout))
        return "the processor refused a " + juce::String (inChannels) + "-channel input";

    processor.seedPitchPatterns (options.seed);
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);

    const juce::int64 inputLength = reader->lengthInSamples;
    const juce::int64 tailLength = (juce::int64) std::llround (options.tailSeconds * sampleRate);
    const juce::int64 total = inputLength + tailLength;

    juce::TemporaryFile temp (outFile, juce::TemporaryFile::useHiddenFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());
        if (! outFile.getParentDirectory().isDirectory() || ! stream->openedOk())
            return "cannot write " + options.outputPath;

        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), sampleRate, 2, 32, {}, 0));
        if (writer == nullptr)
            return "cannot write " + options.outputPath;
        stream.release();   // the writer owns it now
    }

    juce::AudioBuffer<float> buffer (2, options.blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 pos = 0; pos < total; )
    {
        const int n = (int) std::min<juce::int64> (options.blockSize, total - pos);
        buffer.clear();

        if (pos < inputLength)
        {
            const int fromInput = (int) std::min<juce::int64> (n, inputLength - pos);
            reader->read (&buffer, 0, fromInput, pos, true, true);   // a mono file fills both channels
        }

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        processor.processBlock (block, midi);

        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            return "cannot write " + options.outputPath;

        pos += n;
        if (progress)
            progress ((double) pos / (double) total, (double) total / sampleRate);
    }

    writer.reset();   // flushes and closes the file

    if (! temp.overwriteTargetFileWithTemporary())
        return "cannot write " + options.outputPath;

    return std::nullopt;
}
}
