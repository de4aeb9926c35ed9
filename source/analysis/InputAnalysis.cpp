#include "InputAnalysis.h"

#include "dsp/FlushToZero.h"
#include "dsp/Isa.h"

#include <algorithm>
#include <cmath>

void InputAnalysis::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    damping = 1.0;
    g = 2.0 * std::sin (M_PI * std::min (0.2 * sampleRate, 3000.0) / sampleRate);
    tickPeriod = std::max (1, (int) (0.02 * sampleRate));

    pitchRing.resize (ringSize);
    cmndf.resize (1001);
    sums.resize (maxLag + 1);
    nextSums.resize (maxLag + 1);
    recent.resize (2 * ringSize);
    reset();
}

void InputAnalysis::reset() noexcept
{
    levelEnv = { 10.0, 300.0, 0.0 };
    highEnv  = { 5.0, 500.0, 0.0 };
    noteEnv  = { 8.0, 8.0, 0.0 };
    low = band = 0.0;
    tickCounter = 0;

    std::fill (pitchRing.begin(), pitchRing.end(), 0.0);
    std::fill (cmndf.begin(), cmndf.end(), 0.0);
    writeIndex = 0;
    hopCounter = 0;

    // The history before set-up is silence: its terms are all zero, and a sum of zeros is the
    // zero the sums start from.
    std::fill (sums.begin(), sums.end(), 0.0);
    std::fill (nextSums.begin(), nextSums.end(), 0.0);
    std::fill (recent.begin(), recent.end(), 0.0);
    newest = 0;
    waiting = 0;

    note = 36.0;
    loudness = brightness = 0.0;
    controlTick = pitchUpdated = hasPitch = false;
}

void InputAnalysis::process (double v) noexcept
{
    controlTick = false;
    pitchUpdated = false;

    low = flushedByHand (low + g * band);
    const double high = v - low - damping * band;
    band = flushedByHand (band + g * high);

    levelEnv.process (std::abs (v));
    highEnv.process (std::abs (high));

    const int n = tickCounter + 1;
    if (n < tickPeriod)
    {
        tickCounter = n;
    }
    else
    {
        tickCounter = 0;
        const double l = std::min (1.0, levelEnv.value / 0.4);
        const double b = std::min (1.0, highEnv.value / 0.15);
        loudness = l * l;
        brightness = b * b;
        controlTick = true;
    }

    pitchRing[(size_t) writeIndex] = v;
    writeIndex = (writeIndex + 1) % ringSize;

    newest = (newest + ringSize - 1) % ringSize;
    recent[(size_t) newest] = recent[(size_t) (newest + ringSize)] = squaredFlushedByHand (v);
    if (++waiting == group)
        accumulate();

    const int h = hopCounter;
    hopCounter = h + 1;
    if (h >= hop - 1)
    {
        hopCounter = 0;
        detect (sums.data());

        // The next detection's sums become the coming ones; the one after starts from zero.
        std::swap (sums, nextSums);
        std::fill (nextSums.begin(), nextSums.end(), 0.0);
    }
}

// The waiting samples' terms. The sample at hop position h is x(512 + h) of the coming
// detection's history, which takes its terms for the lags above h (k = 512 + h - lag), and x(h)
// of the next one's, which takes those for the lags up to h (k = h - lag). Within each sum the
// terms arrive in the order of k. x(k) - x(k + lag) is the older sample minus the newer one; its
// square is the same either way.
void InputAnalysis::accumulate() noexcept
{
    static_assert (hop % group == 0, "a group never straddles two detections");
    const int first = hopCounter + 1 - group;   // hop position of the oldest waiting sample
    waiting = 0;

    // Sample i (0 the oldest) is r[group - 1 - i]; what came `lag` samples before it is
    // r[group - 1 - i + lag].
    const double* const r = recent.data() + newest;

    isa::dispatch ([&] (auto on) HALVORINE_PASS
    {
        // All the group's terms to the same sum, in order: a plain loop each path vectorises
        // across lags.
        // Each term is a subtraction, a multiplication and an addition; a processor that adds
        // on other units than it multiplies would wait on its adders. Where there is a fused
        // multiply-add, every other difference is taken as x * 1 - y on the multipliers
        // instead: rounded once, it is the very same number.
        constexpr bool fused = decltype (on)::vectorBytes >= 32;
        const auto addAll = [r] (double* d, int from, int to) HALVORINE_PASS
        {
            for (int lag = from; lag <= to; ++lag)
            {
                double s = d[lag];
                for (int i = 0; i < group; ++i)
                {
                    const double later = r[group - 1 - i + lag], earlier = r[group - 1 - i];
                    const double a = fused && i % 2 == 0 ? __builtin_fma (later, 1.0, -earlier) : later - earlier;
                    s += a * a;
                }
                d[lag] = s;
            }
        };
        addAll (nextSums.data(), 1, first);
        addAll (sums.data(), first + group, maxLag);
    });

    // The lags where the group splits: for lag first + m, samples 0 .. m - 1 go to the coming
    // sums, the rest to the next ones.
    for (int m = 1; m < group; ++m)
    {
        const int lag = first + m;
        double coming = sums[(size_t) lag], next = nextSums[(size_t) lag];
        for (int i = 0; i < m; ++i)
        {
            const double a = r[group - 1 - i + lag] - r[group - 1 - i];
            coming += a * a;
        }
        for (int i = m; i < group; ++i)
        {
            const double a = r[group - 1 - i + lag] - r[group - 1 - i];
            next += a * a;
        }
        sums[(size_t) lag] = coming;
        nextSums[(size_t) lag] = next;
    }
}

void InputAnalysis::detectPitch() noexcept
{
    // The history oldest first: x(k) = pitchRing[(writeIndex + k) mod 1024].
    double x[ringSize];
    for (int k = 0; k < ringSize; ++k)
        x[k] = pitchRing[(size_t) ((writeIndex + k) % ringSize)];

    double d[maxLag + 1] = {};
    for (int lag = 1; lag <= maxLag; ++lag)
        for (int k = 0; k < window; ++k)
            d[lag] += (x[k] - x[k + lag]) * (x[k] - x[k + lag]);
    detect (d);
}

void InputAnalysis::detect (const double* d) noexcept
{
    double energy = 0.0;
    for (const double s : pitchRing)
        energy += s * s;
    if (std::sqrt (energy / ringSize) < 0.003)
        return;

    // Scan lags in order, keeping the running sum. A candidate is the first lag >= 40 below
    // 0.15; from there the scan descends while the next lag is lower.
    cmndf[0] = 1.0;
    double runningSum = 0.0;
    int candidate = 0;
    for (int lag = 1; lag <= maxLag; ++lag)
    {
        runningSum += d[lag];
        cmndf[(size_t) lag] = runningSum > 0.0 ? lag * d[lag] / runningSum : 1.0;

        if (candidate == 0)
        {
            if (lag >= minLag && cmndf[(size_t) lag] < 0.15)
                candidate = lag;
        }
        else if (cmndf[(size_t) lag] < cmndf[(size_t) candidate])
            candidate = lag;
        else
            break;
    }

    if (candidate == 0)
        return;

    double period = candidate;
    if (candidate < maxLag)
    {
        const double a = cmndf[(size_t) candidate - 1];
        const double b = cmndf[(size_t) candidate];
        const double c = cmndf[(size_t) candidate + 1];
        const double q = 2.0 * (2.0 * b - a - c);
        period = candidate + (std::abs (q) > 1e-12 ? (c - a) / q : 0.0);
    }

    const double f = sampleRate / period;
    if (! (f >= 40.0 && f <= 1200.0))
        return;

    const double p = 12.0 * std::log2 (f / 440.0) + 69.0;
    if (! hasPitch)
    {
        hasPitch = true;
        noteEnv.value = p;
    }
    noteEnv.process (p);
    note = noteEnv.value;
    pitchUpdated = true;
}
