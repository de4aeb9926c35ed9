#pragma once

// Mathematical constants, each the double nearest its value.
namespace constants
{
    inline constexpr double pi = 3.141592653589793238;
    inline constexpr double twoPi = 2.0 * pi;   // doubling is exact: the double nearest 2 pi
}
