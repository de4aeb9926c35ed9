// The sound's denormal guard: within it denormal results are zero and denormal inputs read as
// zero; after it the mode is as it was. It sets the mode JUCE's guard sets.

#include "dsp/FlushToZero.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    // Kept where the compiler can't fold them.
    volatile float smallestFloat = std::numeric_limits<float>::min();
    volatile double smallestDouble = std::numeric_limits<double>::min();
    volatile float half = 0.5f, one = 1.0f;
    volatile double halfDouble = 0.5, oneDouble = 1.0;
}

#if defined (__x86_64__) || defined (_M_X64) || defined (__aarch64__)
TEST (FlushToZero, denormalsAreZeroWithinAndTheModeIsRestoredAfter)
{
    const float denormal = smallestFloat * half;   // made before: a denormal input for within
    const double denormalDouble = smallestDouble * halfDouble;
    ASSERT_GT (denormal, 0.0f);
    ASSERT_GT (denormalDouble, 0.0);
    const auto before = ScopedFlushToZero::read();
    {
        const ScopedFlushToZero guard;
        EXPECT_EQ (smallestFloat * half, 0.0f) << "a denormal result";
        EXPECT_EQ (smallestDouble * halfDouble, 0.0) << "a denormal result in double";
        volatile float in = denormal;
        volatile double inDouble = denormalDouble;
        EXPECT_EQ (in * one, 0.0f) << "a denormal input";
        EXPECT_EQ (inDouble * oneDouble, 0.0) << "a denormal input in double";
        EXPECT_EQ (smallestFloat * one, smallestFloat) << "a normal number stands";
    }
    EXPECT_EQ (ScopedFlushToZero::read(), before);
    EXPECT_GT (smallestFloat * half, 0.0f);
}

TEST (FlushToZero, setsTheModeJucesGuardSets)
{
    ScopedFlushToZero::Register ours, theirs;
    {
        const ScopedFlushToZero guard;
        ours = ScopedFlushToZero::read();
    }
    {
        const juce::ScopedNoDenormals guard;
        theirs = ScopedFlushToZero::read();
    }
    EXPECT_EQ (ours, theirs);
    EXPECT_NE (ours, ScopedFlushToZero::read());
}
#endif
