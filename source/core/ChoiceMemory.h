#pragma once

#include "Parameters.h"

#include <array>

// Remembers the last index handed to each engine for the seven choices, so a choice is
// handed over only at the start of a block in which it changed.
struct ChoiceMemory
{
    std::array<int, params::numChoices> last;

    ChoiceMemory() noexcept { reset(); }

    // After this, the next update hands every choice over again.
    void reset() noexcept { last.fill (-1); }

    // values: the raw choice values in parameter order; handOver (parameterIndex, index).
    // The value is truncated toward zero; the engine clamps it to its own table.
    template <typename HandOver>
    void update (const std::array<float, params::numChoices>& values, HandOver&& handOver)
    {
        for (size_t c = 0; c < values.size(); ++c)
        {
            const int index = (int) values[c];
            if (index != last[c])
            {
                handOver (params::firstChoice + (int) c, index);
                last[c] = index;
            }
        }
    }
};
