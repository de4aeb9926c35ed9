// Every engine takes a choice as an integer index and clamps it to its own table: below zero to
// the first entry, past the end to the last. Each table has as many entries as the parameter
// that selects from it has choices.

#include "core/Parameters.h"
#include "engines/BloomEngine.h"
#include "engines/DroneEngine.h"
#include "engines/GhostEngine.h"
#include "engines/GlitchEngine.h"
#include "engines/PitchEvoEngine.h"

#include <gtest/gtest.h>

#include <functional>

TEST (Engines, choiceIndicesAreClampedToTheirTables)
{
    // Sets the index on a fresh engine and reads back the entry it chose.
    struct Case { int parameter; std::function<int (int)> choose; };
    const Case cases[] = {
        { params::bloomMode,    [] (int i) { BloomEngine e;    e.setMode (i);    return e.getMode(); } },
        { params::bloomTexture, [] (int i) { BloomEngine e;    e.setTexture (i); return e.getTexture(); } },
        { params::droneMode,    [] (int i) { DroneEngine e;    e.setMode (i);    return e.getMode(); } },
        { params::glitchMode,   [] (int i) { GlitchEngine e;   e.setMode (i);    return e.getMode(); } },
        { params::evoMode,      [] (int i) { PitchEvoEngine e; e.setMode (i);    return e.getMode(); } },
        { params::evoPattern,   [] (int i) { PitchEvoEngine e; e.setPattern (i); return e.getPattern(); } },
        { params::ghostMode,    [] (int i) { GhostEngine e;    e.setMode (i);    return e.getMode(); } },
    };

    for (const auto& c : cases)
    {
        const int last = params::table[(size_t) c.parameter].numEntries - 1;
        const auto* id = params::ids[(size_t) c.parameter];
        for (int i = 0; i <= last; ++i)
            EXPECT_EQ (c.choose (i), i) << id;
        EXPECT_EQ (c.choose (last + 1), last) << id;
        EXPECT_EQ (c.choose (17), last) << id;
        EXPECT_EQ (c.choose (-1), 0) << id;
        EXPECT_EQ (c.choose (-1000), 0) << id;
    }
}
