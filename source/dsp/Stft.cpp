#include "Stft.h"

#include "Isa.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
    // The one lock for FFTW's planner in this process, held while one lives: planning and
    // destroying plans are not safe from two threads at once. A build with one thread
    // (WebAssembly without threads) has no lock and nothing to take turns with.
    class PlannerTurn
    {
    public:
       #ifdef _LIBCPP_HAS_NO_THREADS
        PlannerTurn() noexcept {}
       #else
        PlannerTurn() { lock().lock(); }
        ~PlannerTurn() { lock().unlock(); }

    private:
        static std::mutex& lock()
        {
            static std::mutex planner;
            return planner;
        }
       #endif
    };

    // The transforms every Stft runs, planned once. FFTW_ESTIMATE chooses without timing
    // anything, so the plans are the same on every run of this machine.
    //  - In place and for any alignment, as JUCE's FFT plans them: FFTW's choice of algorithm
    //    (and so the last bits of every spectrum) stays what the engines were tuned with.
    //  - Out of place on buffers of FFTW's own alignment: about twice as fast; the spectra
    //    differ from the others in their last bits.
    struct Plans
    {
        fftwf_plan forward = nullptr, inverse = nullptr;            // in place
        fftwf_plan forwardApart = nullptr, inverseApart = nullptr;  // out of place, aligned

        Plans()
        {
            const PlannerTurn turn;
            auto* buffer = fftwf_alloc_complex ((size_t) Stft::numBins);
            auto* real = reinterpret_cast<float*> (buffer);
            forward = fftwf_plan_dft_r2c_1d (Stft::size, real, buffer, FFTW_ESTIMATE | FFTW_UNALIGNED);
            inverse = fftwf_plan_dft_c2r_1d (Stft::size, buffer, real, FFTW_ESTIMATE | FFTW_UNALIGNED);

            auto* samples = fftwf_alloc_real ((size_t) Stft::size);
            forwardApart = fftwf_plan_dft_r2c_1d (Stft::size, samples, buffer, FFTW_ESTIMATE);
            inverseApart = fftwf_plan_dft_c2r_1d (Stft::size, buffer, samples, FFTW_ESTIMATE);
            fftwf_free (samples);
            fftwf_free (buffer);
        }

        // When the library goes (a host unloading the plug-in), its plans go with it: FFTW is
        // shared with the rest of the process, which keeps it loaded.
        ~Plans()
        {
            const PlannerTurn turn;
            for (auto* plan : { forward, inverse, forwardApart, inverseApart })
                if (plan != nullptr)
                    fftwf_destroy_plan (plan);
        }

        Plans (const Plans&) = delete;
        Plans& operator= (const Plans&) = delete;
    };

    const Plans& plans()
    {
        static const Plans shared;   // made by the first caller; the others wait for it
        return shared;
    }

    // Executing a plan is safe from any thread. The frame's size samples become numBins complex
    // values (in place: in the same 2 x numBins floats), and back; the inverse overwrites the
    // spectrum.
    void forward (float* frame, float* spectrum) noexcept
    {
        auto* bins = reinterpret_cast<fftwf_complex*> (spectrum);
        fftwf_execute_dft_r2c (frame == spectrum ? plans().forward : plans().forwardApart, frame, bins);
    }

    void inverse (float* spectrum, float* frame) noexcept
    {
        auto* bins = reinterpret_cast<fftwf_complex*> (spectrum);
        fftwf_execute_dft_c2r (frame == spectrum ? plans().inverse : plans().inverseApart, bins, frame);
    }
}

void Stft::FreeAligned::operator() (float* p) const noexcept { fftwf_free (p); }

void Stft::prepare (Callback newCallback, Transforms kind)
{
    callback = std::move (newCallback);
    plans();

    // Periodic Hann window, in float: window[0] = 0, window[N/2] = 1.
    window.resize ((size_t) size);
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = 0.5f * (1.0f - std::cos (2.0f * (float) M_PI * (float) i / (float) size));

    inRing.resize ((size_t) size);
    outRing.resize ((size_t) (2 * size));
    if (work == nullptr)
        work.reset (fftwf_alloc_real ((size_t) (2 * numBins)));
    if (kind == Transforms::apart && separateSpectrum == nullptr)
        separateSpectrum.reset (fftwf_alloc_real ((size_t) (2 * numBins)));
    if (kind == Transforms::inPlace)
        separateSpectrum.reset();
    spectrum = separateSpectrum != nullptr ? separateSpectrum.get() : work.get();

    // The round trip's gain, measured on an impulse, so nothing depends on how the transforms scale.
    std::fill (work.get(), work.get() + 2 * numBins, 0.0f);
    work[0] = 1.0f;
    forward (work.get(), spectrum);
    inverse (spectrum, work.get());
    const float g = work[0];

    // Every output sample collects N / hop frames, each windowed twice.
    float s = 0.0f;
    for (int k = 0; k * hop < size; ++k)
        s += window[(size_t) (k * hop)] * window[(size_t) (k * hop)];

    outGain = 1.0f / (g * s);

    reset();
}

void Stft::reset() noexcept
{
    std::fill (inRing.begin(), inRing.end(), 0.0f);
    std::fill (outRing.begin(), outRing.end(), 0.0f);
    std::fill (work.get(), work.get() + 2 * numBins, 0.0f);
    if (separateSpectrum != nullptr)
        std::fill (separateSpectrum.get(), separateSpectrum.get() + 2 * numBins, 0.0f);
    inPos = outPos = hopCount = 0;
}

void Stft::doFrame() noexcept
{
    isa::dispatch ([&] () HALVORINE_PASS
    {
        // inPos points past the newest sample: the frame starts with the oldest, at inPos.
        float* const x = work.get();
        const int toEnd = size - inPos;
        for (int i = 0; i < toEnd; ++i)
            x[i] = inRing[(size_t) (inPos + i)] * window[(size_t) i];
        for (int i = toEnd; i < size; ++i)
            x[i] = inRing[(size_t) (i - toEnd)] * window[(size_t) i];

        forward (x, spectrum);
        callback (spectrum, numBins);
        inverse (spectrum, x);

        // outPos points past the slot read in this call: frame sample i leaves i + 1 calls later.
        const int beforeWrap = std::min (size, 2 * size - outPos);
        for (int i = 0; i < beforeWrap; ++i)
            outRing[(size_t) (outPos + i)] += x[i] * window[(size_t) i] * outGain;
        for (int i = beforeWrap; i < size; ++i)
            outRing[(size_t) (outPos + i - 2 * size)] += x[i] * window[(size_t) i] * outGain;
    });
}
