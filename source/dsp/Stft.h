#pragma once

#include <functional>
#include <memory>
#include <vector>

// Overlapping windowed spectra of a sample stream, each handed to a callback that may rewrite
// it in place, resynthesised by weighted overlap-add. With a callback that leaves the spectrum
// alone the output is the input delayed by exactly latency() = size samples.
//
// Callback contract: called on the audio thread from inside processSample, once every hop
// pushes (first on the hop-th push after prepare), with a pointer to numBins = size/2 + 1
// interleaved complex values (real at 2k, imaginary at 2k + 1; bin k is k x rate / size)
// holding the spectrum of the last size inputs, oldest first, times the window, at the forward
// transform's own scale. It may rewrite those 2 x numBins floats, nothing past them, and must
// not keep the pointer. The round trip's scaling is removed afterwards.
//
// The transforms are FFTW's, planned once for the whole process (FFTW's planner is not
// thread-safe, so under a lock, the first time any instance prepares; executing a plan is):
// every instance computes the same numbers.
//
// The callback usually holds its owner's `this`, so an Stft is neither copied nor moved.
class Stft
{
public:
    static constexpr int order = 11;
    static constexpr int size = 1 << order;      // samples per frame
    static constexpr int hop = 512;              // samples between frames
    static constexpr int numBins = size / 2 + 1;

    using Callback = std::function<void (float* bins, int numBins)>;

    Stft() = default;
    Stft (const Stft&) = delete;
    Stft& operator= (const Stft&) = delete;

    static constexpr int latency() noexcept { return size; }

    // How the transforms run: in place, with the very numbers the engines were tuned with, or
    // apart, on a separate aligned spectrum, twice as fast, the spectra's last bits different
    // (for a callback whose output does not hang on them).
    enum class Transforms { inPlace, apart };

    // Allocates; starts from a clean state every time.
    void prepare (Callback newCallback, Transforms = Transforms::inPlace);
    // Back to the clean state prepare leaves: silence in, nothing pending out, the next frame a
    // whole hop away. Allocation-free; only after a prepare.
    void reset() noexcept;

    float processSample (float x) noexcept
    {
        inRing[(size_t) inPos] = x;
        const float y = outRing[(size_t) outPos];
        outRing[(size_t) outPos] = 0.0f;

        inPos = (inPos + 1) & (size - 1);
        outPos = (outPos + 1) & (2 * size - 1);

        if (++hopCount >= hop)
        {
            hopCount = 0;
            doFrame();
        }
        return y;
    }

private:
    void doFrame() noexcept;

    struct FreeAligned { void operator() (float*) const noexcept; };
    using AlignedFloats = std::unique_ptr<float[], FreeAligned>;

    int inPos = 0;      // next write slot of inRing
    int outPos = 0;     // next read slot of outRing
    int hopCount = 0;   // pushes since the last frame
    float outGain = 1.0f;
    std::vector<float> window;
    std::vector<float> inRing;    // the last size inputs, circular
    std::vector<float> outRing;   // 2 x size overlap-add accumulator, circular
    AlignedFloats work;               // 2 x numBins: the windowed frame (in place: its spectrum), its resynthesis
    AlignedFloats separateSpectrum;   // apart: numBins interleaved complex values
    float* spectrum = nullptr;        // where the callback's bins are
    Callback callback;
};
