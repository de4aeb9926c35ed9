// halvorine-validate: loads the built VST3 and LV2 bundles through JUCE's plug-in hosting, as a
// host does, and runs a battery of checks on each: identity, bus layouts, processing at every
// rate and block size, automation, saved state, faults in the input, and real-time safety.
// One line per check, a summary line, and a non-zero exit on any failure.
//
// usage: halvorine-validate --vst3 BUNDLE --lv2 BUNDLE [--lv2-uri URI] [--seed N] [--soak SECONDS]

#include "Battery.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <cstdlib>
#include <thread>

// As a host does on Linux: Xlib made thread-safe before anything opens the display, and an X
// error handler that keeps going (Xlib's default one exits on any error; a display without a
// window manager lacks atoms the windowing code asks for). Xlib is loaded at run time, as JUCE
// loads it.
std::atomic<int> xErrors { 0 };

// Returns a function that closes what it opened, for the end of the run.
std::function<void()> prepareXlib()
{
    if (void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
    {
        using Handler = int (*) (void*, void*);
        if (auto initThreads = reinterpret_cast<int (*)()> (dlsym (x11, "XInitThreads")))
            initThreads();
        if (auto setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { ++xErrors; return 0; });

        // A window manager would have made this atom; without one, asking a window for its
        // state is an error. The connection stays open so the server keeps the atom.
        auto openDisplay = reinterpret_cast<void* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<unsigned long (*) (void*, const char*, int)> (dlsym (x11, "XInternAtom"));
        auto closeDisplay = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XCloseDisplay"));
        if (openDisplay != nullptr && internAtom != nullptr && closeDisplay != nullptr)
            if (void* display = openDisplay (nullptr))
            {
                internAtom (display, "WM_STATE", 0);
                return [display, closeDisplay] { closeDisplay (display); };
            }
    }
    return [] {};
}

int main (int argc, char* argv[])
{
    const auto closeXlib = prepareXlib();

    // The LV2 host also scans ~/.lv2: a home of its own keeps an installed copy out of the way.
    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    const juce::ScopedJuceInitialiser_GUI juce;

    juce::String vst3, lv2, lv2Uri = "https://halvorine.example/plugins/halvorine";
    juce::int64 seed = 20261216;
    int soakSeconds = 600;   // ten minutes of audio
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (argv[i + 1]);
        if (option == "--vst3")          vst3 = value;
        else if (option == "--lv2")      lv2 = value;
        else if (option == "--lv2-uri")  lv2Uri = value;
        else if (option == "--seed")     seed = value.getLargeIntValue();
        else if (option == "--soak")     soakSeconds = value.getIntValue();
        else
        {
            std::fprintf (stderr, "usage: halvorine-validate --vst3 BUNDLE --lv2 BUNDLE [--lv2-uri URI] [--seed N] [--soak SECONDS]\n");
            return 2;
        }
    }
    if (vst3.isEmpty() && lv2.isEmpty())
    {
        std::fprintf (stderr, "usage: halvorine-validate --vst3 BUNDLE --lv2 BUNDLE [--lv2-uri URI] [--seed N] [--soak SECONDS]\n");
        return 2;
    }

    validate::Report report;
    std::printf ("seed %lld (replay with --seed %lld)\n", (long long) seed, (long long) seed);

    if (vst3.isNotEmpty())
        validate::runBattery (report, validate::Format::vst3, vst3, {}, seed, soakSeconds);
    if (lv2.isNotEmpty())
        validate::runBattery (report, validate::Format::lv2, lv2, lv2Uri, seed, soakSeconds);

    // The editors last, from a thread of their own: a host's message thread keeps dispatching
    // while its windows are open.
    std::thread editors ([&]
    {
        if (vst3.isNotEmpty())
            validate::runEditorChecks (report, validate::Format::vst3, vst3, {}, seed);
        if (lv2.isNotEmpty())
            validate::runEditorChecks (report, validate::Format::lv2, lv2, lv2Uri, seed);
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    editors.join();

    if (xErrors > 0)
        std::printf ("(%d X errors reported by the display and ignored, as a host does)\n", xErrors.load());
    std::printf ("%d passed, %d failed\n", report.passed, report.failed);
    closeXlib();
    home.getFile().deleteRecursively();
    return report.failed == 0 ? 0 : 1;
}
