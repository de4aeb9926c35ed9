#include "Parameters.h"

#include <cmath>
#include <limits>

// Numbers read and written in the classic ("C") locale, whatever the process's: through streams
// imbued with it; in WebAssembly, where nothing ever sets a locale (and the streams would add a
// third to the page's module), through the C library's own functions.
#if defined (__wasm__)
 #include <cstdio>
 #include <cstdlib>
#else
 #include <iomanip>
 #include <locale>
 #include <sstream>
#endif

namespace params
{
namespace
{
    const Parameter& at (int index) noexcept { return table[(size_t) index]; }

    float within (float lower, float upper, float v) noexcept
    {
        return v < lower ? lower : (upper < v ? upper : v);
    }

    // The decimals a step shows: none for a whole step, else as many as its last nonzero digit
    // needs, up to seven (0.1 shows one).
    int decimalsOf (float step) noexcept
    {
        if (step == 0.0f)
            return 7;
        if (std::abs (step - std::floor (step)) == 0.0f)
            return 0;
        int decimals = 7;
        auto digits = std::abs ((long long) std::nearbyint ((double) step * 1.0e7));
        while (digits % 10 == 0 && decimals > 0)
        {
            --decimals;
            digits /= 10;
        }
        return decimals;
    }

    // The number a text starts with (after white space): sign, digits with at most one decimal
    // point, an exponent only where digits follow its sign; "nan" and "inf" are theirs. 0 when
    // the text starts with no number.
    double leadingNumber (std::string_view text)
    {
        size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
            ++i;
        std::string number;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            number += text[i++];

        const auto word = [&] (const char* w)
        {
            for (size_t k = 0; w[k] != 0; ++k)
                if (i + k >= text.size() || (text[i + k] | 0x20) != w[k])
                    return false;
            return true;
        };
        const bool negative = ! number.empty() && number[0] == '-';
        if (word ("nan"))
            return std::numeric_limits<double>::quiet_NaN();
        if (word ("inf"))
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

        const auto isDigit = [&] (size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
        bool digits = false, point = false;
        for (; i < text.size(); ++i)
        {
            if (isDigit (i))
                digits = true;
            else if (text[i] == '.' && ! point)
                point = true;
            else
                break;
            number += text[i];
        }
        if (! digits)
            return 0.0;

        if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
        {
            size_t k = i + 1;
            if (k < text.size() && (text[k] == '-' || text[k] == '+'))
                ++k;
            if (isDigit (k))
            {
                number += text.substr (i, k - i);
                for (; isDigit (k); ++k)
                    number += text[k];
            }
        }

       #if defined (__wasm__)
        return std::strtod (number.c_str(), nullptr);
       #else
        std::istringstream in (number);
        in.imbue (std::locale::classic());
        double value = 0.0;
        in >> value;
        return value;
       #endif
    }
}

int indexOf (std::string_view id) noexcept
{
    for (size_t p = 0; p < table.size(); ++p)
        if (id == table[p].id)
            return (int) p;
    return -1;
}

float snapped (int index, float value) noexcept
{
    const auto& p = at (index);
    if (p.isChoice())
        return (float) std::nearbyint ((double) within (p.minimum, p.maximum, value));   // halves to even

    if (p.step > 0.0f)
        value = p.minimum + p.step * std::floor ((value - p.minimum) / p.step + 0.5f);
    return (value <= p.minimum || p.maximum <= p.minimum) ? p.minimum : (value >= p.maximum ? p.maximum : value);
}

float toNormalised (int index, float value) noexcept
{
    const auto& p = at (index);
    const float v = snapped (index, value);
    if (p.isChoice())
        return within (0.0f, 1.0f, within (0.0f, 1.0f, v / p.maximum));

    const float proportion = within (0.0f, 1.0f, (v - p.minimum) / (p.maximum - p.minimum));
    return p.skew == 1.0f ? proportion : std::pow (proportion, p.skew);
}

float fromNormalised (int index, float proportion) noexcept
{
    const auto& p = at (index);
    proportion = within (0.0f, 1.0f, within (0.0f, 1.0f, proportion));
    if (p.isChoice())
        return snapped (index, within (0.0f, p.maximum, proportion * p.maximum));

    if (p.skew != 1.0f && proportion > 0.0f)
        proportion = std::exp (std::log (proportion) / p.skew);
    return snapped (index, p.minimum + (p.maximum - p.minimum) * proportion);
}

float held (int index, float value) noexcept
{
    return fromNormalised (index, toNormalised (index, value));
}

std::string text (int index, float value)
{
    const auto& p = at (index);
    if (p.isChoice())
    {
        const bool listed = value >= 0.0f && value < (float) p.numEntries;
        return listed ? p.choices[(size_t) (int) value] : "";
    }

    const int decimals = decimalsOf (p.step);
   #if defined (__wasm__)
    char digits[400];   // the longest fixed-point double with a few decimals
    if (decimals > 0)
        std::snprintf (digits, sizeof (digits), "%.*f", decimals, (double) value);
    else
        std::snprintf (digits, sizeof (digits), "%g", (double) value);
    return digits;
   #else
    std::ostringstream out;
    out.imbue (std::locale::classic());
    if (decimals > 0)
        out << std::fixed << std::setprecision (decimals);
    out << (double) value;
    return out.str();
   #endif
}

std::string textWithUnit (int index, float value)
{
    const auto& p = at (index);
    auto shown = text (index, value);
    if (*p.unit != 0)
        shown += std::string (" ") + p.unit;
    return shown;
}

float valueOfText (int index, std::string_view text)
{
    const auto& p = at (index);
    if (! p.isChoice())
        return (float) leadingNumber (text);

    for (int entry = 0; entry < p.numEntries; ++entry)
        if (text == p.choices[(size_t) entry])
            return (float) entry;
    return -1.0f;
}
}
