#pragma once

// What the fuzz targets share: a failed expectation ends the run as a crash does, with a line
// saying what failed, so libFuzzer keeps the input that caused it.

#include <cstdio>
#include <cstdlib>

#define FUZZ_EXPECT(condition, ...)                                         \
    do                                                                      \
    {                                                                       \
        if (! (condition))                                                  \
        {                                                                   \
            std::fprintf (stderr, "expectation failed: " #condition ": "); \
            std::fprintf (stderr, __VA_ARGS__);                             \
            std::fprintf (stderr, "\n");                                    \
            std::abort();                                                   \
        }                                                                   \
    } while (false)
