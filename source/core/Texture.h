#pragma once

#include "ChoiceMemory.h"
#include "EngineLevels.h"
#include "OutputStage.h"
#include "Parameters.h"
#include "analysis/InputAnalysis.h"
#include "dsp/DcBlocker.h"
#include "dsp/LinearRamp.h"
#include "engines/BloomEngine.h"
#include "engines/DroneEngine.h"
#include "engines/GhostEngine.h"
#include "engines/GlitchEngine.h"
#include "engines/PitchEvoEngine.h"

#include <array>
#include <cstdint>

// The fourteen parameters' plain values, in the table's order: decibels for the gains, 0..100
// for the levels, a choice's index as a float. Fresh, every parameter at its default.
struct TextureParameters
{
    std::array<float, params::count> values = []
    {
        std::array<float, params::count> defaults {};
        for (size_t p = 0; p < defaults.size(); ++p)
            defaults[p] = params::table[p].defaultValue;
        return defaults;
    }();

    float operator[] (int index) const noexcept { return values[(size_t) index]; }
    float& operator[] (int index) noexcept { return values[(size_t) index]; }
};

// The whole sound, with no framework around it: the voice in, the five engines' texture out, in
// blocks. It owns the analysis, the five engines, their level ramps, the input and master gain
// smoothers, the choices' memory and the final stereo stage. A host adapter, the renderer and the
// page each drive one.
//
// One thread: prepare and reset while no block runs, process from one thread at a time. After
// prepare nothing allocates or locks (but the pitch walker's note history, which grows and shrinks
// within the room it reserved).
class Texture
{
public:
    // The voice's make-up gain (about +2.06 dB): the level every engine was voiced at. Kept to
    // the last bit, so renders stay reproducible.
    static constexpr double voiceScale = 1.2677999999999998;
    // The loudest voice the engines hear, 120 dB above full scale: a larger finite sample (a
    // float holds up to 3e38) could overflow the spectral frames' single-precision squares and
    // leave a NaN circling in Bloom's feedback for good.
    static constexpr double loudestVoice = 1e6;
    static constexpr double gainRampSeconds = 0.02;   // input and master: short enough to follow a fader, long enough not to click

    // A block's largest absolute values, for the meters: the voice as it arrives, and each
    // engine's left (or only) output before its level.
    struct Peaks { float input = 0, bloom = 0, drone = 0, glitch = 0, evo = 0, ghost = 0; };

    // Sizes everything for the rate (each prepare clears what it sized) and starts afresh, the
    // gains at the values given (no ramp), every engine fading in. Blocks may be of any length:
    // the sound runs in passes of its own.
    void prepare (double sampleRate, int maxBlock, const TextureParameters& present);
    // The sound as prepare leaves it, without allocating. Before any prepare, nothing.
    void reset (const TextureParameters& present) noexcept;
    bool isPrepared() const noexcept { return prepared; }

    // Reseeds the pitch pattern generator, for reproducible renders; a texture keeps the random
    // seed it was constructed with otherwise. Call before prepare.
    void seedPitchPatterns (int64_t seed) noexcept { evo.seed (seed); }

    // One block of `frames` samples: the parameters as they stand at its start; outR may be null
    // (a mono output: the right side is computed and dropped). The inputs are read before the
    // outputs are written pass by pass, so each output may be its input's buffer. Before
    // prepare: silence. Denormals are flushed to zero for the block.
    Peaks process (const float* inL, const float* inR, float* outL, float* outR, int frames,
                   const TextureParameters& parameters) noexcept;

private:
    DcBlocker dcBlocker;   // the voice without its offset, before the analysis and the engines
    InputAnalysis analysis;
    DroneEngine drone;
    BloomEngine bloom;
    GlitchEngine glitch;
    GhostEngine ghost;
    PitchEvoEngine evo;
    OutputStage output;
    EngineLevels levels;
    LinearRamp<float> inputGain, masterGain;   // 20 ms ramps, in single precision like the host buffer
    ChoiceMemory lastChoice;
    bool prepared = false;

    // The block loop's stages, in the order they run.
    struct PassSignals;
    void followParameters (const TextureParameters& parameters) noexcept;
    void hearVoice (const float* inL, const float* inR, int n, PassSignals& pass, Peaks& peaks) noexcept;
    void renderEngines (PassSignals& pass, int n) noexcept;
    void deliver (const AnalysisEvent& news) noexcept;
    void mixToOutput (PassSignals& pass, int n, float* outL, float* outR, Peaks& peaks) noexcept;

    void startAfresh (const TextureParameters& present) noexcept;   // the frame's own state: levels, gains, choices
    void handOverChoice (int parameter, int index) noexcept;
};
