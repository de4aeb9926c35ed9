#include "Presets.h"

// Levels 0..100, input and master in dB, choices by index:
//   bloom mode    0 Dark Cave  1 Daylight  2 Bell  3 Organ  4 Glass
//   texture       0 Off  1 Bass Warp  2 Ring Smash  3 Tremolo Wild  4 Chaos
//   drone mode    0 Open Fifth  1 Cluster  2 Overtones  3 Razor  4 Minimal
//   glitch mode   0 Granular  1 Robotic  2 Bug  3 Frozen  4 Static
//   evo mode      0 Pure Sine  1 Warm  2 Hollow  3 Quick  4 Slow Drift
//   evo pattern   0 Random  1 Sequential  2 Ascending  3 Fifths  4 Minimal  5 Mirror
//   ghost mode    0 Long Wash  1 Short Shimmer  2 Rhythmic Pulse  3 Deep Space  4 Chorus Thicken  5 Stutter Glitch
const std::array<FactoryPreset, 10> factoryPresets { {
    //                    input master  bloom drone glitch  evo ghost   bloom tex drone glitch evo pat ghost
    { "Default",        { 0.0f,  0.0f,  60.0f, 50.0f, 60.0f, 30.0f, 80.0f,  0, 0, 0, 0, 0, 0, 0 } },
    { "Cathedral",      { 0.0f, -2.0f,  70.0f, 65.0f, 15.0f, 25.0f, 85.0f,  3, 0, 0, 0, 1, 3, 0 } },
    { "Glass Choir",    { 0.0f, -1.0f,  75.0f, 35.0f, 20.0f, 45.0f, 70.0f,  4, 0, 2, 3, 0, 2, 1 } },
    { "Broken Radio",   { 0.0f, -3.0f,  40.0f, 20.0f, 85.0f, 20.0f, 50.0f,  1, 2, 3, 4, 3, 0, 5 } },
    { "Deep Space",     { 0.0f, -2.0f,  55.0f, 60.0f, 25.0f, 35.0f, 90.0f,  0, 0, 1, 3, 4, 0, 3 } },
    { "Robot Chorus",   { 0.0f, -2.0f,  50.0f, 30.0f, 70.0f, 40.0f, 65.0f,  2, 1, 4, 1, 3, 1, 4 } },
    { "Tremolo Bells",  { 0.0f, -2.0f,  70.0f, 40.0f, 30.0f, 35.0f, 60.0f,  2, 3, 2, 0, 1, 3, 2 } },
    { "Frozen Breath",  { 0.0f, -1.0f,  65.0f, 25.0f, 55.0f, 20.0f, 80.0f,  1, 0, 4, 3, 2, 5, 0 } },
    { "Chaos Engine",   { 0.0f, -4.0f,  60.0f, 45.0f, 80.0f, 50.0f, 60.0f,  4, 4, 3, 2, 3, 0, 5 } },
    { "Whisper Pad",    { 0.0f, -3.0f,  45.0f, 40.0f, 10.0f, 20.0f, 60.0f,  3, 0, 0, 0, 0, 4, 0 } },
} };
