#pragma once

#include "core/Halvorine.h"
#include "core/Texture.h"

#include <algorithm>

// Plays `samples` samples of a voice in blocks of up to `block`, both inputs fed the same sample
// (input () gives the next): process (buffer) works on each block in place, then heard (buffer,
// first) is handed it with the index of its first sample.
template <typename Input, typename Process, typename Heard>
void playBlocks (long samples, int block, Input&& input, Process&& process, Heard&& heard)
{
    juce::AudioBuffer<float> storage (2, block);
    for (long done = 0; done < samples; done += block)
    {
        const int n = (int) std::min<long> (block, samples - done);
        juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, n);
        for (int i = 0; i < n; ++i)
        {
            const auto x = (float) input();
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        process (buffer);
        heard (static_cast<const juce::AudioBuffer<float>&> (buffer), done);
    }
}

// Through a prepared processor, which works in place, so the buffer heard holds the output.
template <typename Input, typename Heard>
void playThrough (Halvorine& p, long samples, int block, Input&& input, Heard&& heard)
{
    juce::MidiBuffer midi;
    playBlocks (samples, block, input, [&] (juce::AudioBuffer<float>& buffer) { p.processBlock (buffer, midi); }, heard);
}

// The same through the sound alone, with these parameters.
template <typename Input, typename Heard>
void playThrough (Texture& t, const TextureParameters& parameters, long samples, int block, Input&& input, Heard&& heard)
{
    playBlocks (samples, block, input, [&] (juce::AudioBuffer<float>& buffer)
    {
        t.process (buffer.getReadPointer (0), buffer.getReadPointer (1), buffer.getWritePointer (0), buffer.getWritePointer (1),
                   buffer.getNumSamples(), parameters);
    }, heard);
}
