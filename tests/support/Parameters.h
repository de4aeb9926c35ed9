#pragma once

#include "core/Halvorine.h"

// Sets a parameter to a real value through the parameter object, as a host would (clamped to
// its range and snapped to its grid).
inline void setParameter (Halvorine& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
