// The renderer's command line and its list of parameters.

#include "Renderer.h"

#include "core/Parameters.h"
#include "core/Presets.h"
#include "support/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace render
{
namespace
{
    const char* const toolName = "halvorine-render";

    // What the parser fills, checked afterwards so that every mistake reads the same way.
    struct Given
    {
        // Every field but the two flags starts empty, and empty later means "not given", so the
        // matching member of Options keeps what the caller put there. The numbers stay text so
        // that parseArguments can check them and word the errors itself.
        std::string in, out;
        std::vector<std::string> settings;
        std::string preset, block, seed, tail;
        bool listParams = false, listPresets = false;
    };

    // Both usage() and parseArguments() build their parser here, so the help text and the accepted
    // options cannot drift apart. The parser writes through references into given, which must
    // therefore outlive the parse. IN and OUT are not marked required, because the list flags work
    // without them.
    void describe (CLI::App& app, Given& given)
    {
        app.description ("Renders the audio file IN (mono or stereo: WAV, including u-law and A-law, AIFF, FLAC, Ogg\n"
                         "Vorbis or Opus) through Halvorine into OUT, at IN's sample rate, followed by a tail of silence.\n"
                         "OUT's extension names its format: .wav or .aiff (32-bit float) or .flac (24-bit);\n"
                         "- streams a WAV to standard output. OUT is replaced only by a complete render.");
        commandline::addStandardFlags (app);
        app.add_option ("IN", given.in, "the audio file to render")->type_name ("");
        app.add_option ("OUT", given.out, "the file to write, or - for standard output")->type_name ("");
        app.add_option ("--preset", given.preset, "start from a factory preset (see --list-presets); --set applies after it")
            ->type_name ("NAME");
        // Without allow_extra_args (false), a vector option would go on taking words: "--set ID=1
        // IN OUT" would swallow both file names as settings.
        app.add_option ("--set", given.settings, "set a parameter to its real value (dB, 0..100, or a choice index); repeatable")
            ->type_name ("ID=VALUE")->allow_extra_args (false);
        app.add_option ("--block", given.block, "block size, 1..65536 (default 512)")->type_name ("N");
        app.add_option ("--seed", given.seed, "seed of the pitch pattern generator (default 1)")->type_name ("N");
        app.add_option ("--tail", given.tail, "seconds of silence processed after IN, 0..3600 (default 0)")->type_name ("SECONDS");
        app.add_flag ("--list-params", given.listParams, "list the parameters and exit");
        app.add_flag ("--list-presets", given.listPresets, "list the factory presets with their values and exit");
        app.allow_extras();   // a third file: reported below
    }
}

// Surrounding spaces are dropped, then the whole text must be one finite number: " 2.5 " gives
// 2.5, while "3dB", "nan" and "1e999" fail. On failure result is left untouched.
bool parseNumber (const juce::String& text, double& result)
{
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return false;

    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const double value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || errno == ERANGE || ! std::isfinite (value))
        return false;

    result = value;
    return true;
}

namespace
{
    // Base 10 only, and nothing may follow the digits: "010" is ten, while "5.0", "1e3" and "5 "
    // fail. As in parseNumber, result changes only on success.
    bool parseInteger (const std::string& text, juce::int64& result)
    {
        if (text.empty())
            return false;

        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll (text.c_str(), &end, 10);
        if (end != text.c_str() + text.size() || errno == ERANGE)
            return false;

        result = (juce::int64) value;
        return true;
    }
}

juce::String formatNumber (double v)
{
    // Values live on a grid of 0.1; a float's last bits (60.000002) are not worth showing.
    const double tenths = std::round (v * 10.0) / 10.0;
    // A whole value gets no decimals and others get one: 60.000002 becomes 600 tenths and prints
    // as 60, while 0.25 rounds up to 0.3.
    return juce::String (tenths, tenths == std::floor (tenths) ? 0 : 1);
}

juce::String usage()
{
    CLI::App app { "", toolName };
    Given given;
    describe (app, given);
    return app.help();
}

juce::String versionLine()
{
    return commandline::versionLine (toolName);
}

// Returns the error message, or nothing when there is no mistake. Nothing does not mean there is a
// render to do: after help, version or a list flag the paths are not filled in, so the caller must
// look at those flags first. After an error, options may be partly filled.
std::optional<juce::String> parseArguments (const juce::StringArray& args, Options& options)
{
    CLI::App app { "", toolName };
    Given given;
    describe (app, given);

    std::vector<std::string> list;
    for (const auto& arg : args)
        list.push_back (arg.toStdString());

    const auto parsed = commandline::tryParse (app, list);
    using Outcome = commandline::Parsed::Outcome;
    options.help = parsed.outcome == Outcome::help;
    options.version = parsed.outcome == Outcome::version;
    if (parsed.outcome == Outcome::mistake)
        return juce::String::fromUTF8 (parsed.message.c_str()) + " (try --help)";
    if (parsed.outcome != Outcome::proceed)
        return std::nullopt;

    // Words the parser could not place end up here because describe() allows extras.
    if (! app.remaining().empty())
        return "expected IN and OUT (try --help)";

    if (! given.preset.empty())
    {
        const auto name = juce::String::fromUTF8 (given.preset.c_str());
        const auto found = std::find_if (factoryPresets.begin(), factoryPresets.end(),
                                         [&] (const auto& p) { return name == p.name; });
        if (found == factoryPresets.end())
        {
            juce::StringArray names;
            for (const auto& p : factoryPresets)
                names.add (p.name);
            return "--preset " + name.quoted() + ": no such preset; presets: " + names.joinIntoString (", ");
        }
        // The preset is kept as its position in factoryPresets, the same order describePresets()
        // prints.
        options.preset = (int) (found - factoryPresets.begin());
    }

    for (const auto& setting : given.settings)
    {
        if (setting.find ('=') == std::string::npos)
            return "--set " + juce::String (setting) + ": expected ID=VALUE";
        // Only the presence of "=" is checked here; the ID and value pass on as written, in
        // command-line order.
        options.settings.add (juce::String::fromUTF8 (setting.c_str()));
    }

    if (! given.block.empty())
    {
        juce::int64 n = 0;
        // The range is tested on the 64-bit value, before the cast to int: 4294967297 would
        // otherwise wrap to 1 and pass.
        if (! parseInteger (given.block, n) || n < 1 || n > 65536)
            return "--block: the block size must be a whole number from 1 to 65536";
        options.blockSize = (int) n;
    }

    if (! given.seed.empty() && ! parseInteger (given.seed, options.seed))
        return "--seed: the seed must be a whole number";

    if (! given.tail.empty())
    {
        double seconds = 0.0;
        // parseNumber has already refused NaN, which would slip through both comparisons.
        if (! parseNumber (given.tail, seconds) || seconds < 0.0 || seconds > maxTailSeconds)
            return "--tail: the tail must be a number of seconds from 0 to 3600";
        options.tailSeconds = seconds;
    }

    options.listParams = given.listParams;
    options.listPresets = given.listPresets;
    // This comes after the checks above, so a bad --block is reported even with --list-params, but
    // before the check for IN and OUT, which a listing does not need.
    if (options.listParams || options.listPresets)
        return std::nullopt;

    if (given.in.empty() || given.out.empty())
        return "expected IN and OUT (try --help)";

    options.inputPath = juce::String::fromUTF8 (given.in.c_str());
    options.outputPath = juce::String::fromUTF8 (given.out.c_str());
    return std::nullopt;
}

juce::String describeParameters()
{
    juce::String text;

    for (const auto& p : params::table)
    {
        // paddedRight never shortens, so an id of 14 characters or more runs straight into the
        // name.
        text << juce::String (p.id).paddedRight (' ', 14) << juce::String (p.name).paddedRight (' ', 17);

        if (p.isChoice())
        {
            // A choice's value is an index from 0, so three entries print as "choice 0..2", and
            // the default is cast to show as an index too.
            text << "choice 0.." << (p.numEntries - 1) << ", default " << (int) p.defaultValue << ": ";
            for (int c = 0; c < p.numEntries; ++c)
                text << (c > 0 ? ", " : "") << c << " " << p.choices[(size_t) c];
        }
        else
        {
            text << formatNumber (p.minimum) << " to " << formatNumber (p.maximum);
            // A parameter without a unit has an empty string here; a null pointer would be
            // dereferenced.
            if (*p.unit != 0)
                text << " " << p.unit;
            text << ", step " << formatNumber (p.step) << ", default " << formatNumber (p.defaultValue);
        }
        text << "\n";
    }
    return text;
}

juce::String describePresets()
{
    juce::String text;
    for (const auto& preset : factoryPresets)
    {
        text << preset.name << ":";
        // Values pair with ids by position alone, so a preset's values must follow the order of
        // params::ids. Each pair prints in the ID=VALUE form that --set takes, rounded to tenths
        // by formatNumber.
        for (size_t i = 0; i < params::ids.size(); ++i)
            text << " " << params::ids[i] << "=" << formatNumber (preset.values[i]);
        text << "\n";
    }
    return text;
}
}
