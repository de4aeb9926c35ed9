/*
 * Sets up the final stereo stage for a sample rate; prepare must run before any audio, since it
 * allocates the delay lines.
 */
#include "OutputStage.h"

#include <cmath>

void OutputStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    filterL.prepare (sampleRate);
    filterR.prepare (sampleRate);
    delayL.prepare (2.0, sampleRate);
    delayR.prepare (2.0, sampleRate);
    // At 48 kHz, 19200 and 26400 samples, within the two-second lines.
    leftReadDelay  = 0.4 * sampleRate;
    rightReadDelay = 0.55 * sampleRate;
    releaseL = releaseR = std::exp (-1.0 / (releaseSeconds * sampleRate));
    reset();
}

void OutputStage::reset() noexcept
{
    filterL.reset();
    filterL.setParams (filterFrequency, filterResonance);
    filterR.reset();
    filterR.setParams (filterFrequency, filterResonance);
    delayL.reset();
    delayR.reset();
    envL = envR = 0.0;
}
