#include "Texture.h"

#include "dsp/FlushToZero.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace
{
    float gainFromDecibels (float dB) noexcept
    {
        return (float) std::pow (10.0, (double) dB / 20.0);
    }

    // A NaN or infinite input sample would poison every filter, delay line and envelope for
    // good; it counts as silence instead.
    float finiteOrZero (float x) noexcept
    {
        return std::isfinite (x) ? x : 0.0f;
    }
}

void Texture::prepare (double sampleRate, int, const TextureParameters& present)
{
    dcBlocker.prepare (sampleRate);
    analysis.prepare (sampleRate);
    drone.prepare (sampleRate);
    bloom.prepare (sampleRate);
    glitch.prepare (sampleRate);
    ghost.prepare (sampleRate);
    evo.prepare (sampleRate);
    output.prepare (sampleRate);
    inputGain.setLength (gainRampSeconds, sampleRate);
    masterGain.setLength (gainRampSeconds, sampleRate);

    startAfresh (present);
    prepared = true;
}

// Every line silent, every engine in its first mode (the next block hands the chosen ones over
// again), the levels fading in.
void Texture::reset (const TextureParameters& present) noexcept
{
    if (! prepared)
        return;

    dcBlocker.reset();
    analysis.reset();
    drone.reset();
    bloom.reset();
    glitch.reset();
    ghost.reset();
    evo.reset();
    output.reset();
    startAfresh (present);
}

void Texture::startAfresh (const TextureParameters& present) noexcept
{
    levels.reset();
    inputGain.reset (gainFromDecibels (present[params::input]));
    masterGain.reset (gainFromDecibels (present[params::master]));
    lastChoice.reset();
}

void Texture::handOverChoice (int parameter, int index) noexcept
{
    switch (parameter)
    {
        case params::bloomMode:    bloom.setMode (index); break;
        case params::bloomTexture: bloom.setTexture (index); break;
        case params::droneMode:    drone.setMode (index); break;
        case params::glitchMode:   glitch.setMode (index); break;
        case params::evoMode:      evo.setMode (index); break;
        case params::evoPattern:   evo.setPattern (index); break;
        case params::ghostMode:    ghost.setMode (index); break;
        default: break;
    }
}

// One pass's signals, up to maxPass samples each: the voice the engines hear, each engine's
// output before its level, and the analysis's news in the order it came.
struct Texture::PassSignals
{
    double voice[maxPass];
    double bloomL[maxPass], bloomR[maxPass];
    double droneL[maxPass], droneR[maxPass];
    double glitchL[maxPass], glitchR[maxPass];
    double evoL[maxPass], evoR[maxPass];
    double ghost[maxPass];   // mono: heard on both sides
    AnalysisEvent events[maxPass];
    int eventCount = 0;
};

namespace
{
    // Cuts the pass [0, n) at each event's sample: render (from, to) for each stretch between
    // them, and deliver (event) before the stretch that starts on its sample.
    template <typename Render, typename Deliver>
    void inStretchesBetween (const AnalysisEvent* events, int count, int n, Render&& render, Deliver&& deliver)
    {
        int from = 0;
        for (int k = 0; k < count; ++k)
        {
            if (events[k].at > from)
            {
                render (from, events[k].at);
                from = events[k].at;
            }
            deliver (events[k]);
        }
        if (n > from)
            render (from, n);
    }
}

// In passes of up to maxPass samples: the voice and its analysis, sample by sample; each engine
// over the pass; then the mix and the final stage, sample by sample. Every input of a pass is
// read before its first output is written.
Texture::Peaks Texture::process (const float* inL, const float* inR, float* outL, float* outR, int frames,
                                 const TextureParameters& parameters) noexcept
{
    if (! prepared)
    {
        std::fill (outL, outL + frames, 0.0f);
        if (outR != nullptr)
            std::fill (outR, outR + frames, 0.0f);
        return {};
    }

    const ScopedFlushToZero flushToZero;
    followParameters (parameters);

    Peaks peaks;
    for (int start = 0; start < frames; start += maxPass)
    {
        const int n = std::min (maxPass, frames - start);
        PassSignals pass;
        hearVoice (inL + start, inR + start, n, pass, peaks);
        renderEngines (pass, n);
        mixToOutput (pass, n, outL + start, outR != nullptr ? outR + start : nullptr, peaks);
    }
    return peaks;
}

// The block's parameter values: the input and master gains and the engine levels to ramp to,
// and the choices that changed handed over.
void Texture::followParameters (const TextureParameters& parameters) noexcept
{
    inputGain.follow (gainFromDecibels (parameters[params::input]));
    masterGain.follow (gainFromDecibels (parameters[params::master]));

    levels.setTargets ({ parameters[params::bloomLevel], parameters[params::droneLevel],
                         parameters[params::glitchLevel], parameters[params::evoLevel],
                         parameters[params::ghostLevel] });

    std::array<float, params::numChoices> choices;
    for (size_t c = 0; c < choices.size(); ++c)
        choices[c] = parameters[params::firstChoice + (int) c];
    lastChoice.update (choices, [this] (int parameter, int index) { handOverChoice (parameter, index); });
}

// The voice as the engines hear it (both inputs summed, the input gain and make-up, held within
// the loudest voice, the offset removed), and the analysis's news, sample by sample.
void Texture::hearVoice (const float* inL, const float* inR, int n, PassSignals& pass, Peaks& peaks) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const double g = inputGain.next();
        const float sum = finiteOrZero (finiteOrZero (inL[j]) + finiteOrZero (inR[j]));
        const double arriving = std::clamp ((double) sum * 0.5 * g * voiceScale, -loudestVoice, loudestVoice);
        peaks.input = std::max (peaks.input, std::abs ((float) arriving));   // the meter shows the voice as it arrives
        pass.voice[j] = dcBlocker.process (arriving);

        analysis.process (pass.voice[j]);
        if (analysis.hasNews())
            pass.events[pass.eventCount++] = analysis.news (j);
    }
}

// Each engine over the pass. Bloom and the Glitch hear the voice alone; the Drone, Pitch Evo and
// the Ghost run in stretches between the analysis's news, which reaches them before the sample
// it came with, as it would sample by sample. Then the tanh that saturates Bloom's and the
// Ghost's outputs (nothing feeds back from it), all at once.
void Texture::renderEngines (PassSignals& pass, int n) noexcept
{
    bloom.processUnsaturated (pass.voice, pass.bloomL, pass.bloomR, n);
    glitch.process (pass.voice, pass.glitchL, pass.glitchR, n);

    inStretchesBetween (pass.events, pass.eventCount, n,
        [&] (int from, int to)
        {
            drone.process (pass.droneL + from, pass.droneR + from, to - from);
            evo.process (pass.evoL + from, pass.evoR + from, to - from);
            ghost.processUnsaturated (pass.voice + from, pass.ghost + from, to - from);
        },
        [&] (const AnalysisEvent& news) { deliver (news); });

    vectormath::tanhSingle (pass.bloomL, pass.bloomL, n);
    vectormath::tanhSingle (pass.bloomR, pass.bloomR, n);
    vectormath::tanhSingle (pass.ghost, pass.ghost, n);
}

void Texture::deliver (const AnalysisEvent& news) noexcept
{
    if (news.pitch)
    {
        drone.setNote (news.note);
        evo.hearNote ((int) std::lround (news.note));   // halves away from zero
    }
    if (news.control)
    {
        drone.setDynamics (news.loudness, news.brightness);
        ghost.setLoudness (news.loudness);
        evo.setLoudness (news.loudness);
    }
}

// Each engine at its level, summed; the final stage; the master gain.
void Texture::mixToOutput (PassSignals& pass, int n, float* outL, float* outR, Peaks& peaks) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const double ghostOut = GhostEngine::outputCeiling * pass.ghost[j];
        peaks.bloom = std::max (peaks.bloom, std::abs ((float) pass.bloomL[j]));
        peaks.drone = std::max (peaks.drone, std::abs ((float) pass.droneL[j]));
        peaks.glitch = std::max (peaks.glitch, std::abs ((float) pass.glitchL[j]));
        peaks.evo = std::max (peaks.evo, std::abs ((float) pass.evoL[j]));
        peaks.ghost = std::max (peaks.ghost, std::abs ((float) ghostOut));

        const auto gains = levels.next();
        const double lb = gains[EngineLevels::bloom], ld = gains[EngineLevels::drone];
        const double lg = gains[EngineLevels::glitch], le = gains[EngineLevels::evo];
        const double lh = gains[EngineLevels::ghost];
        // The two sides are summed in different orders, Bloom first on the left and the Drone
        // first on the right: the order the engines were voiced with. Floating-point sums in
        // another order differ in their last bits, so every render would change with it.
        const double left = pass.bloomL[j] * lb + pass.droneL[j] * ld + pass.glitchL[j] * lg + pass.evoL[j] * le + ghostOut * lh;
        const double right = pass.droneR[j] * ld + pass.bloomR[j] * lb + pass.glitchR[j] * lg + pass.evoR[j] * le + ghostOut * lh;

        const double m = masterGain.next();
        double limitedL, limitedR;
        output.process (left, right, limitedL, limitedR);
        outL[j] = (float) (limitedL * m);
        if (outR != nullptr)
            outR[j] = (float) (limitedR * m);
    }
}
