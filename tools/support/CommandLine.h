#pragma once

// What every command-line tool shares: --help and --version, and one line for a mistake.

#include <CLI/CLI.hpp>

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace commandline
{
    // "halvorine-render 0.1.0", as --version prints it.
    inline std::string versionLine (const std::string& tool) { return tool + " " + HALVORINE_VERSION; }

    // A tool's parser with --help and --version. Unknown options are refused.
    inline void addStandardFlags (CLI::App& app)
    {
        // The same arguments on every system: CLI11 would take "/name" for an option on Windows;
        // there, as here, it is a file (at the root of the current drive).
        app.allow_windows_style_options (false);
        app.set_version_flag ("--version", versionLine (app.get_name()), "Print the version and exit");
        app.set_help_flag ("-h,--help", "Print this help and exit");
    }

    // A check for a number option: more than (or at least) a bound, said in one short line.
    inline CLI::Validator numberAbove (double bound, bool orEqual)
    {
        const auto message = std::string ("must be a number ") + (orEqual ? "of at least " : "above ") + CLI::detail::to_string (bound);
        return CLI::Validator ([=] (std::string& text)
                               {
                                   double value = 0.0;
                                   const bool ok = CLI::detail::lexical_cast (text, value) && (orEqual ? value >= bound : value > bound);
                                   return ok ? std::string() : message;
                               },
                               "", "");
    }

    // What parsing found: go on, print the help or the version, or a mistake (one line).
    struct Parsed
    {
        enum class Outcome { proceed, help, version, mistake } outcome = Outcome::proceed;
        std::string message;
    };

    // Parses the arguments (without the program's name, first to last) into app. An option the
    // tool does not know is the mistake reported, even when something required is missing too.
    inline Parsed tryParse (CLI::App& app, const std::vector<std::string>& args)
    {
        for (const auto& arg : args)
        {
            if (arg == "--")
                break;
            const bool number = arg.size() > 1 && arg[0] == '-' && (std::isdigit ((unsigned char) arg[1]) || arg[1] == '.');
            if (arg.size() > 1 && arg[0] == '-' && ! number
                && app.get_option_no_throw (arg.substr (0, arg.find ('='))) == nullptr)
                return { Parsed::Outcome::mistake, "unknown option " + arg };
        }

        try
        {
            std::vector<std::string> reversed (args.rbegin(), args.rend());   // CLI11 takes them last first
            app.parse (reversed);
        }
        catch (const CLI::CallForHelp&)    { return { Parsed::Outcome::help, app.help() }; }
        catch (const CLI::CallForVersion& e) { return { Parsed::Outcome::version, e.what() }; }
        catch (const CLI::ParseError& e)   { return { Parsed::Outcome::mistake, e.what() }; }
        return {};
    }

    // As tryParse, and prints what it found. Returns the exit status when the tool should stop
    // here: 0 after the help or the version, 2 after a mistake; nothing when it should go on.
    inline std::optional<int> parse (CLI::App& app, int argc, const char* const* argv)
    {
        const auto parsed = tryParse (app, std::vector<std::string> (argv + 1, argv + argc));
        switch (parsed.outcome)
        {
            case Parsed::Outcome::help:     std::fputs (parsed.message.c_str(), stdout); return 0;
            case Parsed::Outcome::version:  std::printf ("%s\n", parsed.message.c_str()); return 0;
            case Parsed::Outcome::mistake:
                std::fprintf (stderr, "%s: %s (try --help)\n", app.get_name().c_str(), parsed.message.c_str());
                return 2;
            case Parsed::Outcome::proceed:  break;
        }
        return std::nullopt;
    }
}
