// halvorine-validate: loads the built VST3 and LV2 bundles through JUCE's plug-in hosting, as a
// host does, and runs a battery of checks on each: identity, bus layouts, processing at every
// rate and block size, automation, saved state, faults in the input, and real-time safety.
// One line per check, a summary line, and a non-zero exit on any failure.
//
// usage: halvorine-validate --vst3 BUNDLE --lv2 BUNDLE [--lv2-uri URI] [--seed N] [--soak SECONDS]
//                            [--concurrent-only | --soak-only]
// (--help for more)

#include "Battery.h"
#include "support/CommandLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>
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

// A crash in a hosted plug-in is reported with the stack that led to it (symbol names where the
// binaries export them), then ends the run as the signal would.
void reportCrashes()
{
    struct sigaction action {};
    action.sa_flags = SA_RESETHAND;
    action.sa_handler = [] (int signal)
    {
        static const char heading[] = "\nhalvorine-validate: crashed; the stack:\n";
        [[maybe_unused]] const auto written = write (STDERR_FILENO, heading, sizeof (heading) - 1);
        void* frames[64];
        backtrace_symbols_fd (frames, backtrace (frames, 64), STDERR_FILENO);
        raise (signal);
    };
    for (int signal : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT })
        sigaction (signal, &action, nullptr);
    void* first[1];
    backtrace (first, 1);   // loads what backtrace needs now, not inside the handler
}

int main (int argc, char* argv[])
{
    CLI::App app { "Loads the built VST3 and LV2 bundles as a host does and runs a battery of checks on each:\n"
                   "identity, bus layouts, processing at every rate and block size, automation, saved state,\n"
                   "faults in the input, real-time safety, a soak and the editor. One line per check, a\n"
                   "summary, and a non-zero exit on any failure.",
                   "halvorine-validate" };
    commandline::addStandardFlags (app);
    std::string vst3Path, lv2Path, lv2UriText = HALVORINE_LV2_URI;   // the built plug-in's
    juce::int64 seed = 20261216;
    int soakSeconds = 600;   // ten minutes of audio
    app.add_option ("--vst3", vst3Path, "the VST3 bundle to check")->type_name ("BUNDLE");
    app.add_option ("--lv2", lv2Path, "the LV2 bundle to check")->type_name ("BUNDLE");
    app.add_option ("--lv2-uri", lv2UriText, "the LV2 plug-in's URI")->type_name ("URI");
    app.add_option ("--seed", seed, "seed of the random parts, printed to replay a run")->type_name ("N");
    bool concurrentOnly = false, soakOnly = false;
    app.add_flag ("--concurrent-only", concurrentOnly, "only the checks that run several threads at once, and the editor's");
    app.add_flag ("--soak-only", soakOnly, "only the soak")->excludes ("--concurrent-only");
    app.add_option ("--soak", soakSeconds, "seconds of audio in the soak (default 600)")->type_name ("SECONDS")
        ->check (commandline::numberAbove (0.0, true));
    if (const auto status = commandline::parse (app, argc, argv))
        return *status;
    if (vst3Path.empty() && lv2Path.empty())
    {
        std::fprintf (stderr, "halvorine-validate: give --vst3 BUNDLE, --lv2 BUNDLE or both (try --help)\n");
        return 2;
    }

    reportCrashes();
    const auto closeXlib = prepareXlib();

    // The LV2 host looks on LV2_PATH alone: the bundle's folder, so that no copy installed elsewhere
    // (~/.lv2, the system's folders) can be the one it loads; a home of its own all the same.
    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    if (! lv2Path.empty())
        setenv ("LV2_PATH", juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (lv2Path.c_str())).getParentDirectory().getFullPathName().toRawUTF8(), 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto vst3 = juce::String::fromUTF8 (vst3Path.c_str()), lv2 = juce::String::fromUTF8 (lv2Path.c_str());
    const auto lv2Uri = juce::String::fromUTF8 (lv2UriText.c_str());

    validate::Report report;
    std::printf ("seed %lld (replay with --seed %lld)\n", (long long) seed, (long long) seed);

    if (! concurrentOnly && vst3.isNotEmpty())
        validate::runBattery (report, validate::Format::vst3, vst3, {}, seed, soakSeconds, soakOnly);
    if (! concurrentOnly && lv2.isNotEmpty())
        validate::runBattery (report, validate::Format::lv2, lv2, lv2Uri, seed, soakSeconds, soakOnly);

    // The checks on several threads and the editors last, from a thread of their own: a host's
    // message thread keeps dispatching meanwhile.
    std::thread ownThread ([&]
    {
        if (soakOnly)
            return juce::MessageManager::getInstance()->stopDispatchLoop();
        if (vst3.isNotEmpty())
            validate::runConcurrentChecks (report, validate::Format::vst3, vst3, {}, seed);
        if (lv2.isNotEmpty())
            validate::runConcurrentChecks (report, validate::Format::lv2, lv2, lv2Uri, seed);
        if (vst3.isNotEmpty())
            validate::runEditorChecks (report, validate::Format::vst3, vst3, {}, seed);
        if (lv2.isNotEmpty())
            validate::runEditorChecks (report, validate::Format::lv2, lv2, lv2Uri, seed);
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    ownThread.join();

    if (xErrors > 0)
        std::printf ("(%d X errors reported by the display and ignored, as a host does)\n", xErrors.load());
    std::printf ("%d passed, %d failed\n", report.passed, report.failed);
    closeXlib();
    home.getFile().deleteRecursively();
    return report.failed == 0 ? 0 : 1;
}
