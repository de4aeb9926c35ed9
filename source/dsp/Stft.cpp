#include "Stft.h"

#include <cmath>

void Stft::prepare (Callback newCallback)
{
    callback = std::move (newCallback);
    fft = std::make_unique<juce::dsp::FFT> (order);

    // Periodic Hann window, in float: window[0] = 0, window[N/2] = 1.
    window.resize ((size_t) size);
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = 0.5f * (1.0f - std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) size));

    inRing.assign ((size_t) size, 0.0f);
    outRing.assign ((size_t) (2 * size), 0.0f);
    work.assign ((size_t) (2 * size), 0.0f);
    inPos = outPos = hopCount = 0;

    // The round trip's gain, measured, so nothing depends on how the transforms scale.
    std::vector<float> scratch ((size_t) (2 * size), 0.0f);
    scratch[0] = 1.0f;
    fft->performRealOnlyForwardTransform (scratch.data(), true);
    fft->performRealOnlyInverseTransform (scratch.data());
    const float g = scratch[0];

    // Every output sample collects N / hop frames, each windowed twice.
    float s = 0.0f;
    for (int k = 0; k * hop < size; ++k)
        s += window[(size_t) (k * hop)] * window[(size_t) (k * hop)];

    outGain = 1.0f / (g * s);
}

void Stft::doFrame() noexcept
{
    // inPos points past the newest sample: i = 0 is the oldest of the frame.
    for (int i = 0; i < size; ++i)
        work[(size_t) i] = inRing[(size_t) ((i + inPos) % size)] * window[(size_t) i];
    std::fill (work.begin() + size, work.end(), 0.0f);

    fft->performRealOnlyForwardTransform (work.data(), true);
    callback (work.data(), numBins);
    fft->performRealOnlyInverseTransform (work.data());

    // outPos points past the slot read in this call: frame sample i leaves i + 1 calls later.
    for (int i = 0; i < size; ++i)
        outRing[(size_t) ((i + outPos) % (2 * size))] += work[(size_t) i] * window[(size_t) i] * outGain;
}
