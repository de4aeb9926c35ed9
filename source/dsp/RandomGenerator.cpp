/*
 * Seeds a generator by folding the shared history, its own address and several clock readings into
 * its state, with two draws before each is mixed in.
 */
#include "RandomGenerator.h"

#include <atomic>
#include <chrono>

void RandomGenerator::seedRandomly()
{
    using namespace std::chrono;
    static std::atomic<int64_t> previous { 0 };   // every generator seeded so far, mixed

    const auto since = [] (auto clock) { return clock.time_since_epoch(); };
    combineSeed (previous.load() ^ (int64_t) (intptr_t) this);
    combineSeed ((int64_t) (uint32_t) duration_cast<milliseconds> (since (steady_clock::now())).count());
    combineSeed ((int64_t) since (high_resolution_clock::now()).count());
    combineSeed ((int64_t) (high_resolution_clock::period::den / high_resolution_clock::period::num));
    combineSeed ((int64_t) duration_cast<milliseconds> (since (system_clock::now())).count());
    // Leaves this seed for the next generator, so two seeded within one clock tick still differ.
    previous ^= state;
}
