// halvorine-validate: loads the built VST3 and LV2 bundles through JUCE's plug-in hosting, as a
// host does, and runs a battery of checks on each: identity, bus layouts, processing at every
// rate and block size, automation, saved state, faults in the input, and real-time safety.
// One line per check, a summary line, and a non-zero exit on any failure.
//
// usage: halvorine-validate --vst3 BUNDLE --lv2 BUNDLE [--lv2-uri URI] [--seed N]

#include "Battery.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char* argv[])
{
    // The LV2 host also scans ~/.lv2: a home of its own keeps an installed copy out of the way.
    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    const juce::ScopedJuceInitialiser_GUI juce;

    juce::String vst3, lv2, lv2Uri = "https://halvorine.example/plugins/halvorine";
    juce::int64 seed = 20261216;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (argv[i + 1]);
        if (option == "--vst3")          vst3 = value;
        else if (option == "--lv2")      lv2 = value;
        else if (option == "--lv2-uri")  lv2Uri = value;
        else if (option == "--seed")     seed = value.getLargeIntValue();
        else
        {
            std::fprintf (stderr, "usage: halvorine-validate --vst3 BUNDLE --lv2 BUNDLE [--lv2-uri URI] [--seed N]\n");
            return 2;
        }
    }
    if (vst3.isEmpty() && lv2.isEmpty())
    {
        std::fprintf (stderr, "usage: halvorine-validate --vst3 BUNDLE --lv2 BUNDLE [--lv2-uri URI] [--seed N]\n");
        return 2;
    }

    validate::Report report;
    std::printf ("seed %lld (replay with --seed %lld)\n", (long long) seed, (long long) seed);

    if (vst3.isNotEmpty())
        validate::runBattery (report, validate::Format::vst3, vst3, {}, seed);
    if (lv2.isNotEmpty())
        validate::runBattery (report, validate::Format::lv2, lv2, lv2Uri, seed);

    std::printf ("%d passed, %d failed\n", report.passed, report.failed);
    home.getFile().deleteRecursively();
    return report.failed == 0 ? 0 : 1;
}
