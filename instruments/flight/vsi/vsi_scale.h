#pragma once

// The vertical speed indicator's scale, stated once: the gauge is written
// from these, and the host catalogue's words about vertical speed are held
// to them by its test.

// Host vertical speed to dial units: the dial's printed scale.
inline constexpr double vsi_dial_scale = 0.7874;
// The needle stops at the 6 marks although the dial is graduated to 10.
inline constexpr float vsi_needle_stop = 6000.0f;
