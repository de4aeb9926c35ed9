/*
 * Works out which instruction-set path this build and processor can run, and keeps the current one
 * in a single atomic that dispatch reads through active(). While the library's statics are
 * initialised, chooseAtLoad passes the environment's request to choose, which parses it, tests it
 * with available and falls back to widest. Later changes go through use, directly or by way of
 * ScopedPath.
 */
#include "Isa.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace isa
{
bool available (Path path) noexcept
{
    switch (path)
    {
        case Path::scalar: return true;
       #if HALVORINE_ISA_PATHS
        case Path::sse2: return true;
        case Path::avx2:
            // Fills the processor data that the next line reads; this can run during static
            // initialisation, before another constructor has done so.
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        case Path::avx512:
            __builtin_cpu_init();
            // The same three features as in onAvx512's target attribute, since the compiler may
            // emit instructions from each of them there.
            return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
       #else
        case Path::sse2: case Path::avx2: case Path::avx512: return false;
       #endif
        case Path::neon: return HALVORINE_ISA_NEON != 0;
        case Path::simd128: return HALVORINE_ISA_SIMD128 != 0;
    }
    return false;
}

Path widest() noexcept
{
    // Order matters: the first hit wins, so wider x86-64 paths come first.
    for (auto path : { Path::avx512, Path::avx2, Path::sse2, Path::neon, Path::simd128 })
        if (available (path))
            return path;
    return Path::scalar;
}

const char* name (Path path) noexcept
{
    switch (path)
    {
        case Path::scalar: return "scalar";
        case Path::sse2:   return "sse2";
        case Path::avx2:   return "avx2";
        case Path::avx512: return "avx512";
        case Path::neon:   return "neon";
        case Path::simd128: return "simd128";
    }
    return "?";
}

// The match is exact and case-sensitive, and on failure path is left untouched.
bool parse (const char* text, Path& path) noexcept
{
    for (auto p : allPaths)
        if (text != nullptr && std::strcmp (text, name (p)) == 0)
        {
            path = p;
            return true;
        }
    return false;
}

Choice choose (const char* requested) noexcept
{
    const Path best = widest();
    if (requested == nullptr || *requested == '\0')
        return { best, "" };

    Path path;
    if (! parse (requested, path))
       #if defined (__wasm__)
        return { best, "is not a path (scalar, simd128)" };
       #else
        return { best, "is not a path (scalar, sse2, avx2, avx512, neon)" };
       #endif
    // A known name can still be refused: "avx2" on a processor with SSE2 alone parses, fails here
    // and yields sse2 with a refusal.
    if (! available (path))
        return { best, "is a path this processor or build cannot run" };
    return { path, "" };
}

namespace
{
    Path chooseAtLoad() noexcept
    {
        const char* requested = std::getenv ("HALVORINE_ISA");
        const auto choice = choose (requested);
        // A null request has an empty refusal, so requested is never null when printed.
        if (*choice.refusal != '\0')
            std::fprintf (stderr, "halvorine: HALVORINE_ISA=%s %s; running the %s path\n",
                          requested, choice.refusal, name (choice.path));
        return choice.path;
    }

    // Chosen when the library is loaded, so the audio thread never waits on a first-call guard.
    std::atomic<Path> current { chooseAtLoad() };
}

// Relaxed order is enough because no other data is published through this value.
Path active() noexcept { return current.load (std::memory_order_relaxed); }

void use (Path path) noexcept { current.store (path, std::memory_order_relaxed); }

// The old path is saved before use replaces it, so nested scopes must end in reverse order.
ScopedPath::ScopedPath (Path path) noexcept : previous (active()) { use (path); }
ScopedPath::~ScopedPath() { use (previous); }
}
