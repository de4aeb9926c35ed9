// reset() puts an engine back where prepare leaves it, without allocating: after three seconds of
// voice in another mode, a reset engine gives the very samples of one prepared afresh.
//
// Bloom's texture LFO and ring modulator, the Glitch's wobble and ring modulator, and Pitch Evo's
// random sequence run on across a prepare by design, and so across a reset: those engines are
// compared with a twin prepared a second time after the same three seconds. The Drone and the Ghost keep
// nothing, and are also compared with an engine prepared once.

#include "engines/BloomEngine.h"
#include "engines/DroneEngine.h"
#include "engines/GhostEngine.h"
#include "engines/GlitchEngine.h"
#include "engines/PitchEvoEngine.h"
#include "support/SungVowel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int stretch = 3 * 48000;   // long enough for the Ghost's and Pitch Evo's echoes

    enum class Start { prepared, reset, preparedAgain, carriedOn };

    // The left and right outputs, one after the other, of three seconds of the sung phrase after
    // the start: `prepared` plays them on a freshly prepared engine; `reset` and `preparedAgain`
    // first play three seconds with `disturb` (another mode, other notes) and then reset, prepare again, or
    // carry on as they are.
    // change (engine, sample) makes what a host or the analysis would change before that sample;
    // run (engine, voice, left, right, n) runs a pass.
    template <typename Engine, typename Disturb, typename Change, typename Run>
    std::vector<double> play (Start start, Disturb disturb, Change change, Run run)
    {
        auto voice = SungVowel::phrase (rate);
        std::vector<double> input (2 * stretch);
        for (auto& x : input)
            x = voice.next();

        Engine engine;
        engine.seed (7);   // ignored by engines without random numbers
        engine.prepare (rate);

        std::vector<double> left (stretch), right (stretch);
        const auto oneStretch = [&] (const auto& makeChanges, const double* x)
        {
            for (int i = 0; i < stretch; i += maxPass)
            {
                makeChanges (engine, i);
                run (engine, x + i, left.data() + i, right.data() + i, std::min (maxPass, stretch - i));
            }
        };

        if (start != Start::prepared)
        {
            oneStretch (disturb, input.data());
            if (start == Start::reset)
                engine.reset();
            else if (start == Start::preparedAgain)
                engine.prepare (rate);
        }
        oneStretch (change, input.data() + stretch);

        left.insert (left.end(), right.begin(), right.end());
        return left;
    }

    struct Row
    {
        const char* engine;
        bool keepsPhases;   // runs oscillators or random numbers on across a prepare
        std::function<std::vector<double> (Start)> play;
    };

    // Engines without random numbers take no seed.
    template <typename Engine>
    struct Seedless : Engine
    {
        void seed (int) {}
    };

    const std::vector<Row>& rows()
    {
        static const std::vector<Row> table {
            { "Bloom", true, [] (Start s)
              {
                  return play<Seedless<BloomEngine>> (
                      s,
                      [] (auto& e, int i) { if (i == 0) { e.setMode (3); e.setTexture (4); } },
                      [] (auto& e, int i) { if (i == 0) e.setTexture (3); },
                      [] (auto& e, const double* x, double* l, double* r, int n) { e.processUnsaturated (x, l, r, n); });
              } },
            { "Drone", false, [] (Start s)
              {
                  return play<Seedless<DroneEngine>> (
                      s,
                      [] (auto& e, int i) { if (i == 0) e.setMode (2); e.setNote (50.0 + (i / 4800) % 5); e.setDynamics (0.9, 0.8); },
                      [] (auto& e, int i) { if (i % 4800 == 0) e.setNote (57.0 + (i / 4800) % 3); e.setDynamics (0.4, 0.3); },
                      [] (auto& e, const double*, double* l, double* r, int n) { e.process (l, r, n); });
              } },
            { "Glitch", true, [] (Start s)
              {
                  return play<Seedless<GlitchEngine>> (
                      s,
                      [] (auto& e, int i) { if (i == 0) e.setMode (4); },
                      [] (auto&, int) {},
                      [] (auto& e, const double* x, double* l, double* r, int n) { e.process (x, l, r, n); });
              } },
            { "Pitch Evo", true, [] (Start s)
              {
                  return play<PitchEvoEngine> (
                      s,
                      [] (auto& e, int i) { if (i == 0) { e.setMode (2); e.setLoudness (1.0); } e.hearNote (60 + (i / 512) % 5); },
                      [] (auto& e, int i) { if (i == 0) e.setLoudness (0.5); if (i % 1024 == 0) e.hearNote (55 + (i / 1024) % 7); },
                      [] (auto& e, const double*, double* l, double* r, int n) { e.process (l, r, n); });
              } },
            { "Ghost", false, [] (Start s)
              {
                  return play<Seedless<GhostEngine>> (
                      s,
                      [] (auto& e, int i) { if (i == 0) e.setMode (3); e.setLoudness (1.0); },
                      [] (auto& e, int i) { if (i % 1024 == 0) e.setLoudness (0.2 + 0.1 * ((i / 1024) % 4)); },
                      [] (auto& e, const double* x, double* l, double* r, int n) { e.processUnsaturated (x, l, n); std::copy (l, l + n, r); });
              } },
        };
        return table;
    }

    void expectSame (const std::vector<double>& got, const std::vector<double>& want, const std::string& what)
    {
        ASSERT_EQ (got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ (got[i], want[i]) << what << ", " << (i < (size_t) stretch ? "left" : "right") << " sample " << i % stretch;
    }
}

TEST (Reset, anEngineResetPlaysAsOnePreparedAgain)
{
    for (const auto& row : rows())
    {
        const auto reset = row.play (Start::reset);
        expectSame (reset, row.play (Start::preparedAgain), row.engine);
        if (! row.keepsPhases)
            expectSame (reset, row.play (Start::prepared), std::string (row.engine) + " against a fresh engine");

        // The disturbing seconds still sound in an engine that carries on: the reset undid something.
        EXPECT_NE (reset, row.play (Start::carriedOn)) << row.engine;
        EXPECT_GT (*std::max_element (reset.begin(), reset.end()), 1e-3) << row.engine;
    }
}
