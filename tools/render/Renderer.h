#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

// Offline rendering of an audio file through the plug-in's processor, block by block, in
// place, exactly as a host would.
namespace render
{
    struct Options
    {
        juce::String inputPath, outputPath;
        juce::StringArray settings;   // "ID=VALUE", applied in order
        int blockSize = 512;
        juce::int64 seed = 1;
        double tailSeconds = 0.0;
        bool listParams = false;
        bool help = false;
    };

    juce::String usage();

    // Parses the arguments after the program name; returns an error line or nothing.
    std::optional<juce::String> parseArguments (const juce::StringArray& args, Options& options);

    // One line per parameter: ID, name, range, default and choices.
    juce::String describeParameters();

    // Called after every block: the fraction done (0..1) and the length of the whole render in seconds.
    using Progress = std::function<void (double fraction, double totalSeconds)>;

    // Renders IN followed by the tail into OUT (32-bit float WAV, stereo). Warnings (such as a
    // clamped value) go to warn. Returns an error line, or nothing on success; on an error no
    // OUT file is left behind.
    std::optional<juce::String> renderFile (const Options& options,
                                            const std::function<void (const juce::String&)>& warn = {},
                                            const Progress& progress = {});
}
