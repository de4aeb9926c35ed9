#include "OutputStage.h"

#include <cmath>

void OutputStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    filterL.prepare (sampleRate);
    filterL.setParams (filterFrequency, filterResonance);
    filterR.prepare (sampleRate);
    filterR.setParams (filterFrequency, filterResonance);

    delayL.prepare (2.0, sampleRate);
    delayR.prepare (2.0, sampleRate);
    leftReadDelay  = 0.4 * sampleRate;
    rightReadDelay = 0.55 * sampleRate;

    envL = envR = 0.0;
    releaseL = releaseR = std::exp (-1.0 / (releaseSeconds * sampleRate));
}
