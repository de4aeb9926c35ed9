// The choice of the instruction-set path: by default the widest the processor has; HALVORINE_ISA
// names another, and a name that is no path, or a path the processor lacks, is refused with one
// line on standard error while the widest runs.

#include "dsp/Isa.h"
#include "support/ChildRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#ifdef _WIN32
 #include <windows.h>
#endif

namespace
{
    // Sets the variable (null: removes it) for this process and the programs it starts. On
    // Windows those take the process's environment block (SetEnvironmentVariable), which the C
    // library's copy, read by getenv, does not change by itself; _putenv_s sets both.
    void setVariable (const char* name, const char* value)
    {
       #ifdef _WIN32
        _putenv_s (name, value != nullptr ? value : "");
        SetEnvironmentVariableA (name, value);
       #else
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
       #endif
    }
}

TEST (Isa, theWidestAvailablePathRunsUnlessAnotherIsAsked)
{
    const auto widest = isa::widest();
    EXPECT_TRUE (isa::available (widest));
    for (auto path : isa::allPaths)
    {
        if (isa::available (path))
        {
            EXPECT_LE ((int) path, (int) widest) << isa::name (path);
        }
    }

    struct Case { const char* requested; bool refused; };
    for (auto c : { Case { nullptr, false }, Case { "", false }, Case { "avx3", true }, Case { "AVX2", true }, Case { "sse2 ", true } })
    {
        const auto choice = isa::choose (c.requested);
        EXPECT_EQ (choice.path, widest) << (c.requested != nullptr ? c.requested : "(unset)");
        EXPECT_EQ (*choice.refusal != '\0', c.refused) << (c.requested != nullptr ? c.requested : "(unset)");
    }

    for (auto path : isa::allPaths)
    {
        const auto choice = isa::choose (isa::name (path));
        EXPECT_EQ (choice.path, isa::available (path) ? path : widest) << isa::name (path);
        EXPECT_EQ (*choice.refusal == '\0', isa::available (path)) << isa::name (path);
    }
}

TEST (Isa, aScopedPathRunsUntilItEnds)
{
    const auto before = isa::active();
    {
        const isa::ScopedPath on (isa::Path::scalar);
        EXPECT_EQ (isa::active(), isa::Path::scalar);
    }
    EXPECT_EQ (isa::active(), before);
}

// As a user sets it: the renderer started with a name that is no path says so and renders on.
TEST (Isa, theEnvironmentVariableIsReadWhenTheLibraryLoads)
{
    const char* present = std::getenv ("HALVORINE_ISA");
    const std::string kept = present != nullptr ? present : "";

    setVariable ("HALVORINE_ISA", "avx1024");
    const auto refused = childrun::run (HALVORINE_RENDER_PATH, { "--version" }, ".");
    setVariable ("HALVORINE_ISA", isa::name (isa::widest()));
    const auto accepted = childrun::run (HALVORINE_RENDER_PATH, { "--version" }, ".");
    setVariable ("HALVORINE_ISA", present != nullptr ? kept.c_str() : nullptr);
    EXPECT_EQ (std::getenv ("HALVORINE_ISA") != nullptr, present != nullptr);

    EXPECT_EQ (refused.status, 0);
    EXPECT_EQ (childrun::text (refused.err), std::string ("halvorine: HALVORINE_ISA=avx1024 is not a path (scalar, sse2, avx2, avx512, neon); running the ")
                                + isa::name (isa::widest()) + " path\n");
    EXPECT_EQ (accepted.status, 0);
    EXPECT_EQ (accepted.err, "");
    EXPECT_FALSE (accepted.out.empty());
}
