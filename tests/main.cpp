#include "dsp/Isa.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    // A run on a path this processor lacks would only repeat the widest path's: it is skipped
    // (CTest reads 77 as "skipped").
    isa::Path requested;
    if (isa::parse (std::getenv ("HALVORINE_ISA"), requested) && ! isa::available (requested))
    {
        std::printf ("this processor cannot run the %s path: skipped\n", isa::name (requested));
        return 77;
    }
    // CTest's runs on each path leave out the widest, on which the suites ran without a path named.
    if (std::getenv ("HALVORINE_ISA_BESIDE_WIDEST") != nullptr && std::getenv ("HALVORINE_ISA") != nullptr
        && isa::parse (std::getenv ("HALVORINE_ISA"), requested) && requested == isa::widest())
    {
        std::printf ("the %s path is this processor's widest, on which the suites ran already: skipped\n", isa::name (requested));
        return 77;
    }
    std::printf ("instruction-set path: %s\n", isa::name (isa::active()));

    const juce::ScopedJuceInitialiser_GUI juce;   // parameter state and file formats expect it
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
