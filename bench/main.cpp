/*
 * Runs the registered benchmarks through a console reporter that puts the active instruction-set
 * path in front of each row's label.
 */
#include "dsp/Isa.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace
{
    // Every row names the instruction-set path it ran (HALVORINE_ISA chooses it).
    class PathReporter : public benchmark::ConsoleReporter
    {
    public:
        // Colour is used only when stdout is a terminal, so redirected output holds no escape
        // codes.
        PathReporter() : ConsoleReporter (isatty (fileno (stdout)) ? OO_ColorTabular : OO_Tabular) {}

        void ReportRuns (const std::vector<Run>& runs) override
        {
            auto named = runs;
            for (auto& run : named)
                run.report_label = std::string (isa::name (isa::active())) + (run.report_label.empty() ? "" : " " + run.report_label);
            ConsoleReporter::ReportRuns (named);
        }
    };
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // Initialize takes the flags it knows out of argv, so whatever is left for the next check is a
    // mistake and ends the run with 1.
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::AddCustomContext ("isa_path", isa::name (isa::active()));
    PathReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
