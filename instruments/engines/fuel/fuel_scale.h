#pragma once

// The fuel quantity indicator's scale, stated once: the gauge is written
// from it, and the host catalogue's words about the tanks are held to it by
// its test.

// Host tank quantity to dial units, the dial's printed scale; kept as a
// 64-bit float and applied unnarrowed, unlimited.
inline constexpr double fuel_needle_factor = 15.6;
