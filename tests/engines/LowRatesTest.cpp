// The engines at rates far below any audio rate (a host or a file header may carry one), where
// their filters sit at Nyquist and their regions shrink to a few samples: each stays bounded,
// and the resonant low-pass knows the gain its resonance reaches there.

#include "dsp/ResonantLowpass.h"
#include "engines/DroneEngine.h"
#include "engines/GlitchEngine.h"
#include "engines/PitchEvoEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

TEST (LowRates, resonantLowpassPeakGainIsTheLargestGainAtAnyFrequency)
{
    for (const double rate : { 1.0, 1000.0, 3000.0, 8000.0, 48000.0 })
        for (const double hz : { 50.0, 600.0, 800.0, 20000.0 })
            for (const double resonance : { 0.0, 0.2, 0.9 })
            {
                ResonantLowpass f;
                f.prepare (rate);
                f.setParams (hz, resonance);
                double scanned = 0.0;
                for (int i = 0; i <= 20000; ++i)
                {
                    const auto z = std::polar (1.0, -M_PI * i / 20000.0);
                    scanned = std::max (scanned, std::abs (f.gain / (1.0 + f.a1 * z + f.a2 * z * z)));
                }
                EXPECT_NEAR (f.peakGain(), scanned, 1e-6 * scanned) << hz << " Hz at " << rate << " Hz, resonance " << resonance;
                EXPECT_GE (f.peakGain(), 1.0);
            }

    ResonantLowpass audio;   // an 800 Hz loop filter at an audio rate peaks at 0 Hz, exactly at unity
    audio.prepare (44100.0);
    audio.setParams (800.0, 0.2);
    EXPECT_EQ (audio.peakGain(), 1.0);
}

// Pitch Evo's echo loops would grow without bound below about 3 kHz (their low-passes resonate
// above unity gain at Nyquist); the Drone's sawtooths would ramp away once a voice lies above
// the rate; the Glitch's play head would run off a region shorter than its step. 10,240 samples
// at each rate (nearly three hours at 1 Hz), every mode.
TEST (LowRates, everyEngineStaysBoundedAtRatesFarBelowAudio)
{
    for (const double rate : { 1.0, 2.0, 7.0, 100.0, 1000.0, 2500.0, 4000.0 })
        for (int mode = 0; mode < 5; ++mode)
        {
            DroneEngine drone;
            drone.prepare (rate);
            drone.setMode (mode);
            drone.setDynamics (1.0, 1.0);
            GlitchEngine glitch;
            glitch.prepare (rate);
            glitch.setMode (mode);
            PitchEvoEngine evo;
            evo.prepare (rate);
            evo.setMode (mode);
            evo.setLoudness (1.0);

            double x[128], l[128], r[128], droneSum = 0.0, glitchSum = 0.0, evoSum = 0.0;
            for (int pass = 0; pass < 80; ++pass)
            {
                for (int i = 0; i < 128; ++i)
                    x[i] = std::sin (0.7 * (128 * pass + i));
                drone.process (l, r, 128);
                for (int i = 0; i < 128; ++i)
                    droneSum = std::max (droneSum, std::abs (l[i]) + std::abs (r[i]));
                glitch.process (x, l, r, 128);
                for (int i = 0; i < 128; ++i)
                    glitchSum = std::max (glitchSum, std::abs (l[i]) + std::abs (r[i]));
                ASSERT_GE (glitch.playHead(), 0.0);
                ASSERT_LT (glitch.playHead(), glitch.regionLength()) << rate << " Hz, mode " << mode;
                evo.process (l, r, 128);
                for (int i = 0; i < 128; ++i)
                    evoSum = std::max (evoSum, std::abs (l[i]) + std::abs (r[i]));
            }
            // Loud (the filters near Nyquist still resonate) but bounded.
            EXPECT_LT (droneSum, 100.0) << "Drone, " << rate << " Hz, mode " << mode;
            EXPECT_LT (glitchSum, 100.0) << "Glitch, " << rate << " Hz, mode " << mode;
            EXPECT_LT (evoSum, 100.0) << "Pitch Evo, " << rate << " Hz, mode " << mode;
        }
}
