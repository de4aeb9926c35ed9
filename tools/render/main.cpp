// halvorine-render: renders an audio file through the plug-in's sound.

#include "render/AudioFiles.h"
#include "render/Renderer.h"

#include <cstdio>
#include <unistd.h>

// Exit status is 2 for bad arguments, 1 for a failed render and 0 otherwise. Messages and the
// progress bar go to stderr, because stdout may be carrying the WAV.
int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    render::Options options;
    if (const auto error = render::parseArguments (args, options))
    {
        std::fprintf (stderr, "halvorine-render: %s\n", error->toRawUTF8());
        return 2;
    }

    if (options.help || options.version)
    {
        // Help wins if both flags are set; the newline is added to the version line alone.
        std::fputs ((options.help ? render::usage() : render::versionLine() + "\n").toRawUTF8(), stdout);
        return 0;
    }

    if (options.listParams || options.listPresets)
    {
        std::fputs ((options.listParams ? render::describeParameters() : render::describePresets()).toRawUTF8(), stdout);
        return 0;
    }

    // Must come before renderFile, which creates the temporary file.
    render::removeTemporaryFilesOnSignals();

    // A progress bar on a terminal, for renders of more than a second.
    const bool showProgress = isatty (fileno (stderr)) != 0;
    // Starts at -1 so that 0% counts as a change and is drawn.
    int lastDrawn = -1;
    auto progress = [&] (double fraction)
    {
        const int percent = (int) (fraction * 100.0);
        if (! showProgress || percent == lastDrawn)
            return;
        lastDrawn = percent;
        // The bar is 40 cells wide and rounds down: 37% gives 14 filled and 26 blank.
        const int filled = percent * 40 / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", juce::String::repeatedString ("#", filled).toRawUTF8(),
                      juce::String::repeatedString (" ", 40 - filled).toRawUTF8(), percent);
        if (percent >= 100)
            std::fputc ('\n', stderr);
    };

    auto warn = [] (const juce::String& message) { std::fprintf (stderr, "%s\n", message.toRawUTF8()); };

    const auto error = render::renderFile (options, warn, [&] (double f, double seconds)
                                           {
                                               if (seconds > 1.0)
                                                   progress (f);
                                           });
    if (error)
    {
        // Ends a half-drawn bar so the error gets its own line. At 100 the bar has already ended
        // its line, as when commit fails; -1 means none was drawn.
        if (lastDrawn >= 0 && lastDrawn < 100)
            std::fputc ('\n', stderr);
        std::fprintf (stderr, "halvorine-render: %s\n", error->toRawUTF8());
        return 1;
    }
    return 0;
}
