#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>

// Offline rendering of an audio file through the sound the plug-in runs, block by block, in
// place, with the parameters as a host's would hold them.
namespace render
{
    struct Options
    {
        juce::String inputPath, outputPath;
        int preset = -1;              // a factory preset's index, applied before the settings; -1 none
        juce::StringArray settings;   // "ID=VALUE", applied in order
        int blockSize = 512;
        juce::int64 seed = 1;
        double tailSeconds = 0.0;
        bool listParams = false;
        bool listPresets = false;
        bool help = false;
        bool version = false;
    };

    // The longest tail a render takes: an hour of silence after the input.
    constexpr double maxTailSeconds = 3600.0;

    // The text --help prints, and the line --version prints.
    juce::String usage();
    juce::String versionLine();

    // Parses the arguments after the program name; returns an error line or nothing.
    std::optional<juce::String> parseArguments (const juce::StringArray& args, Options& options);

    // A whole string as a finite number (surrounding spaces allowed).
    bool parseNumber (const juce::String& text, double& result);

    // A parameter's value as the list shows it: on its grid of 0.1, without a trailing ".0".
    juce::String formatNumber (double value);

    // One line per parameter: ID, name, range, default and choices.
    juce::String describeParameters();

    // One line per factory preset: "NAME: ID=VALUE ..." for all fourteen parameters.
    juce::String describePresets();

    // Called after every block: the fraction done (0..1) and the length of the whole render in seconds.
    using Progress = std::function<void (double fraction, double totalSeconds)>;

    // Renders IN followed by the tail into OUT (stereo, in the format OUT's extension names; "-"
    // streams a WAV to standard output). Warnings (such as a clamped or snapped value) go to
    // warn. Returns an error line, or nothing on success; on an error OUT is left as it was and
    // no temporary file stays behind.
    std::optional<juce::String> renderFile (const Options& options,
                                            const std::function<void (const juce::String&)>& warn = {},
                                            const Progress& progress = {});
}
