#pragma once

#include "dsp/DelayLine.h"
#include "dsp/ResonantLowpass.h"

#include <cmath>

// The final stereo stage: a gentle low-pass per side, a one-way cross-feed of each side's
// filtered signal into the other (no feedback), and a peak limiter per side.
struct OutputStage
{
    double sampleRate = 44100.0;
    double leftReadDelay  = 0.4 * 44100.0;    // the left line, heard on the right
    double rightReadDelay = 0.55 * 44100.0;   // the right line, heard on the left
    ResonantLowpass filterL, filterR;
    DelayLine delayL, delayR;
    double envL = 0.0, releaseL = 0.0, ceilingL = 0.98;
    double envR = 0.0, releaseR = 0.0, ceilingR = 0.98;

    static constexpr double filterFrequency = 8000.0;
    static constexpr double filterResonance = 0.2;
    static constexpr double crossFeedGain = 0.2;
    static constexpr double releaseSeconds = 0.12;

    void prepare (double newSampleRate);
    void reset() noexcept;   // filters, cross-feed lines and limiters cleared

    // Takes the mix, returns the limited pair (before the master gain).
    void process (double left, double right, double& outL, double& outR) noexcept
    {
        const double yL = filterL.process (left);
        const double yR = filterR.process (right);
        delayL.write (yL);
        delayR.write (yR);

        outL = limit (yL + crossFeedGain * delayR.read (rightReadDelay), envL, releaseL, ceilingL);
        outR = limit (yR + crossFeedGain * delayL.read (leftReadDelay),  envR, releaseR, ceilingR);
    }

private:
    // No look-ahead: a peak is caught on the sample it arrives, then the gain recovers
    // with the release time constant.
    static double limit (double x, double& env, double release, double ceiling) noexcept
    {
        const double a = std::abs (x);
        env = a > env ? a : a + (env - a) * release;
        return env > ceiling ? x * (ceiling / env) : x;
    }
};
