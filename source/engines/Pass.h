#pragma once

// The most samples an engine runs in one call of its pass: each pass keeps its working signals
// on the stack at this length, and the processor cuts every block into passes of at most this
// many samples.
inline constexpr int maxPass = 128;
