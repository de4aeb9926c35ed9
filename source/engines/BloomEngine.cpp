#include "BloomEngine.h"

#include "dsp/Units.h"
#include "dsp/Isa.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

void BloomEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (size_t i = 0; i < earlyDelays.size(); ++i)
        earlyDelays[i] = sampleRate * earlySeconds[i];
    for (size_t i = 0; i < bloomDelays.size(); ++i)
        bloomDelays[i] = sampleRate * bloomSeconds[i];

    inputFilter.prepare (sampleRate);
    feedbackFilter.prepare (sampleRate);
    textureFilter.prepare (sampleRate);

    earlyLine.prepare (5.0, sampleRate);
    bloomLine.prepare (10.0, sampleRate);
    combLine.prepare (0.025, sampleRate);

    smear.prepare();
    reset();
}

void BloomEngine::reset() noexcept
{
    inputFilter.reset();
    feedbackFilter.reset();
    textureFilter.reset();
    earlyLine.reset();
    bloomLine.reset();
    combLine.reset();
    smear.reset();

    // Mode 0 without a glide.
    setMode (0);
    texture = 0;
    voiceLevel.reset (modes[0].voiceLevel);
    combDelay.reset (combDelayFor (modes[0].combHz));
    combGain.reset (modes[0].combGain);
}

// One period of the comb frequency in samples, at most 20 ms.
double BloomEngine::combDelayFor (double hz) const noexcept
{
    return msToSamples (std::min (1000.0 / (hz + 0.001), 20.0), sampleRate);
}

// The filters switch at once; the voice level and the comb glide over 0.3 s.
void BloomEngine::setMode (int index) noexcept
{
    mode = std::clamp (index, 0, (int) std::size (modes) - 1);
    const auto& row = modes[mode];
    inputFilter.setParams (row.inputHz, 0.3);
    feedbackFilter.setParams (row.feedbackHz, 0.2);

    const int n = (int) std::max (glideSeconds * sampleRate, 1.0);
    voiceLevel.setTarget (row.voiceLevel, n);
    combDelay.setTarget (combDelayFor (row.combHz), n);
    combGain.setTarget (row.combGain, n);
}

void BloomEngine::setTexture (int index) noexcept
{
    texture = std::clamp (index, 0, (int) std::size (textures) - 1);
}

void BloomEngine::process (double x, double& left, double& right) noexcept
{
    processUnsaturated (&x, &left, &right, 1);
    left = std::tanh (left);
    right = std::tanh (right);
}

// Sample by sample where anything feeds back; the sines of the modulators and the tanh of the
// voice and of the early sound, which nothing feeds back from, for the whole pass at once.
void BloomEngine::processUnsaturated (const double* x, double* left, double* right, int n) noexcept
{
    isa::dispatch ([&] (auto on) HALVORINE_PASS { passOn (on, x, left, right, n); });
}

template <typename On>
HALVORINE_PASS inline void BloomEngine::passOn (On, const double* x, double* left, double* right, int n) noexcept
{
    const auto& r = modes[mode];
    const auto& t = textures[texture];
    const double rate = sampleRate;

    // The filters, glides and oscillators in locals for the pass (written back at its end),
    // where the compiler keeps them apart from the arrays it writes.
    auto input = inputFilter, feedback = feedbackFilter, textureTone = textureFilter;
    auto levelNow = voiceLevel, combDelayNow = combDelay, combGainNow = combGain;
    auto lfoNow = textureLfo, ringNow = ring;

    // The texture's LFO: its phases for the pass, then their sines (only where they count; the
    // phase runs on, so the texture comes in where it would have). A filter it sweeps moves
    // every sample: its frequencies, then the cosines of its pole angles, at once.
    const bool sweeping = t.lfoDepthHz != 0.0;
    double lfo[maxPass] = {}, textureHz[maxPass], textureCosine[maxPass];
    for (int j = 0; j < n; ++j)
    {
        lfo[j] = lfoNow.phase;
        lfoNow.advance (t.lfoRateHz, rate);
    }
    if (sweeping)
    {
        vectormath::sinTwoPiSingle (lfo, lfo, n);
        for (int j = 0; j < n; ++j)
        {
            textureHz[j] = std::clamp (t.filterHz + t.lfoDepthHz * lfo[j], 20.0, 20000.0);
            textureCosine[j] = textureTone.angle (textureHz[j]);
        }
        vectormath::cos (textureCosine, textureCosine, n);
    }

    double early[maxPass], comb[maxPass], voice[maxPass], level[maxPass], ringPhase[maxPass];
    bool textureHeard = false;
    for (int j = 0; j < n; ++j)
    {
        const double v = input.process (x[j]);

        earlyLine.write (v);
        double e = 0.0;
        for (size_t i = 0; i < earlyDelays.size(); ++i)
            e += earlyGains[i] * earlyLine.read (earlyDelays[i]);

        const double s = (double) smear.processSample ((float) e);

        // Read before write: each tap sounds one sample after its nominal time.
        const double a = bloomGains[0] * bloomLine.read (bloomDelays[0]);
        const double b = bloomGains[1] * bloomLine.read (bloomDelays[1]);
        const double c = bloomGains[2] * bloomLine.read (bloomDelays[2]);
        const double f = feedback.process ((b + a + c) * r.feedbackGain);
        bloomLine.write (s + std::clamp (f, -feedbackLimit, feedbackLimit));   // only the feedback is clamped

        combLine.write (e);
        const double d = combDelayNow.next();
        const double k = combLine.read (d) * 0.85 * combGainNow.next();

        if (sweeping)
            textureTone.setParams (textureHz[j], t.resonance, textureCosine[j]);
        else
            textureTone.setParams (std::clamp (t.filterHz, 20.0, 20000.0), t.resonance);
        voice[j] = textureTone.process (v);
        level[j] = levelNow.next();
        textureHeard = textureHeard || level[j] != 0.0;
        ringPhase[j] = ringNow.phase;
        ringNow.advance (t.ringHz, rate);

        early[j] = e * 0.35 * 8.0;
        comb[j] = k;
        left[j] = a;        // the rest is added below, in the same order
        right[j] = c;
    }

    inputFilter = input;
    feedbackFilter = feedback;
    textureFilter = textureTone;
    voiceLevel = levelNow;
    combDelay = combDelayNow;
    combGain = combGainNow;
    textureLfo = lfoNow;
    ring = ringNow;

    // The textured voice (a sine or tanh that would only be multiplied by zero is not taken).
    double textured[maxPass];
    if (textureHeard)
    {
        vectormath::sinTwoPiSingle (ringPhase, ringPhase, n);
        for (int j = 0; j < n; ++j)
            textured[j] = voice[j] * (1.0 - t.ringMix) + ringPhase[j] * voice[j] * t.ringMix;
        vectormath::tanhSingle (textured, textured, n);
        for (int j = 0; j < n; ++j)
            textured[j] = level[j] != 0.0 ? textured[j] * level[j] : 0.0;
    }
    else
        std::fill (textured, textured + n, 0.0);

    vectormath::tanhSingle (early, early, n);
    for (int j = 0; j < n; ++j)
    {
        const double p = 0.5 * early[j];
        const double w = textured[j], k = comb[j];
        left[j] = left[j] + p + w + k;
        right[j] = p + right[j] + w + k;
    }
}
