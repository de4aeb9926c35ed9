#include "InputAnalysis.h"

#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void InputAnalysis::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    levelEnv = { 10.0, 300.0, 0.0 };
    highEnv  = { 5.0, 500.0, 0.0 };
    noteEnv  = { 8.0, 8.0, 0.0 };

    low = band = 0.0;
    damping = 1.0;
    g = 2.0 * std::sin (M_PI * std::min (0.2 * sampleRate, 3000.0) / sampleRate);

    tickPeriod = std::max (1, (int) (0.02 * sampleRate));
    tickCounter = 0;

    pitchRing.assign (ringSize, 0.0);
    cmndf.assign (1001, 0.0);
    writeIndex = 0;
    hopCounter = 0;

    note = 36.0;
    loudness = brightness = 0.0;
    controlTick = pitchUpdated = hasPitch = false;
}

void InputAnalysis::process (double v) noexcept
{
    controlTick = false;
    pitchUpdated = false;

    low += g * band;
    const double high = v - low - damping * band;
    band += g * high;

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

    const int h = hopCounter;
    hopCounter = h + 1;
    if (h >= hop - 1)
    {
        hopCounter = 0;
        detectPitch();
    }
}

namespace
{
    // Eight lags side by side in each of four vectors: each lane is one lag's own sum, still
    // taken over k in order, so the results are those of the plain loop. Four sums in flight keep
    // the processor busy while each waits for its last addition.
    typedef double Lanes __attribute__ ((vector_size (64)));
    constexpr int sums = 4;

    // The difference sums d(lag) for the 32 lags first .. first + 31.
    HALVORINE_VECTOR_CLONES
    void differences (const double* x, int first, double* d) noexcept
    {
        Lanes sum[sums] = {};
        for (int k = 0; k < InputAnalysis::window; ++k)
        {
            const double xk = x[k];
            for (int s = 0; s < sums; ++s)
            {
                Lanes lagged;
                std::memcpy (&lagged, x + k + first + 8 * s, sizeof (lagged));
                const Lanes difference = xk - lagged;
                sum[s] += difference * difference;
            }
        }
        std::memcpy (d, sum, sizeof (sum));
    }
}

void InputAnalysis::detectPitch() noexcept
{
    double energy = 0.0;
    for (const double s : pitchRing)
        energy += s * s;
    if (std::sqrt (energy / ringSize) < 0.003)
        return;

    // The history oldest first: x(k) = pitchRing[(writeIndex + k) mod 1024].
    double x[ringSize];
    for (int k = 0; k < ringSize; ++k)
        x[k] = pitchRing[(size_t) ((writeIndex + k) % ringSize)];

    // Scan lags in order, keeping the running sum. A candidate is the first lag >= 40 below
    // 0.15; from there the scan descends while the next lag is lower. Lags are computed 32 at
    // a time; those past the stopping point are discarded.
    constexpr int batch = 8 * sums;
    static_assert (maxLag % batch == 0, "the last batch ends at the longest lag");
    cmndf[0] = 1.0;
    double runningSum = 0.0;
    int candidate = 0;
    bool stopped = false;

    for (int first = 1; first <= maxLag && ! stopped; first += batch)
    {
        double d[batch];
        differences (x, first, d);

        for (int j = 0; j < batch && ! stopped; ++j)
        {
            const int lag = first + j;
            runningSum += d[j];
            cmndf[(size_t) lag] = runningSum > 0.0 ? lag * d[j] / runningSum : 1.0;

            if (candidate == 0)
            {
                if (lag >= minLag && cmndf[(size_t) lag] < 0.15)
                {
                    candidate = lag;
                    stopped = candidate >= maxLag;
                }
            }
            else if (cmndf[(size_t) lag] < cmndf[(size_t) candidate])
            {
                candidate = lag;
                stopped = candidate >= maxLag;
            }
            else
            {
                stopped = true;
            }
        }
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
