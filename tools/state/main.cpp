// halvorine-state: prints the parameter values held in saved plug-in states, as the plug-in
// itself reads them. Each FILE is an LV2 state (Turtle holding the plug-in's state string, as
// LV2 hosts save it), a session file holding a VST3 state as a base64 <chunk> (the first one),
// the Standalone app's settings (its "filterState"), or the plug-in's raw state. One line per
// parameter: "id value".
//
// usage: halvorine-state FILE... (--help for more)

#include "core/Halvorine.h"
#include "support/CommandLine.h"
#include "support/SavedState.h"

#include <cstdio>
#include <cstring>

namespace
{
    // The plug-in's raw state in a saved file; anything before the state's own magic (a VST3
    // preset header) is skipped.
    juce::MemoryBlock stateOf (const juce::File& file)
    {
        juce::MemoryBlock saved;
        file.loadFileAsData (saved);
        const SavedState state (saved);
        if (! state.found())
            return {};

        const auto& bytes = state.pluginBytes();
        const char magic[] = { 'V', 'C', '2', '!' };
        const auto* data = static_cast<const char*> (bytes.getData());
        for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
            if (std::memcmp (data + i, magic, 4) == 0)
                return { data + i, bytes.getSize() - i };
        return bytes;
    }
}

int main (int argc, char* argv[])
{
    CLI::App app { "Prints the parameter values held in saved Halvorine states, as the plug-in reads them: an\n"
                   "LV2 state (Turtle), a session file holding a VST3 state as a base64 <chunk>, the\n"
                   "Standalone app's settings, or the plug-in's raw state. One line per parameter:\n"
                   "\"id value\".",
                   "halvorine-state" };
    commandline::addStandardFlags (app);
    std::vector<std::string> files;
    app.add_option ("FILE", files, "saved states to read")->required()->type_name ("");
    if (const auto status = commandline::parse (app, argc, argv))
        return *status;

    const juce::ScopedJuceInitialiser_GUI juce;
    int status = 0;
    for (const auto& name : files)
    {
        const auto* path = name.c_str();
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path)));
        const auto state = stateOf (file);
        // A state the plug-in would reject leaves every value as it was: say so rather than
        // print the defaults.
        if (state.getSize() == 0 || juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()) == nullptr)
        {
            std::fprintf (stderr, "halvorine-state: %s: no state the plug-in can read\n", path);
            status = 1;
            continue;
        }
        Halvorine plugin;
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        if (files.size() > 1)
            std::printf ("%s\n", path);
        for (auto* parameter : plugin.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                std::printf ("%s %s\n", ranged->getParameterID().toRawUTF8(),
                             juce::String (ranged->convertFrom0to1 (ranged->getValue()), 3).toRawUTF8());
    }
    return status;
}
