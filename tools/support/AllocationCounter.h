#pragma once

#include <functional>

// Counts heap allocations. An executable that compiles AllocationCounter.cpp replaces the
// global allocation functions with counting ones (never link it into the plug-in or the
// library): only calls made on a thread inside countDuring are counted.
namespace allocations
{
    // The allocations made on this thread while f runs.
    long countDuring (const std::function<void()>& f);
}
