#pragma once
// The colour decision and the three colour numbers all drawing takes its variable colours from.
#include <cstdint>

struct Palette {
  bool color = false;  // draw in colour; never true on a monochrome terminal
  uint8_t Ggreen = 0;
  uint8_t Yelloww = 0;
  uint8_t bbblue = 0;
};

// Sets the colour set (10, 14, 1) or the monochrome set (15, 15, 0).
inline void set_palette(Palette& p, bool colour) {
  p.Ggreen = colour ? 10 : 15;
  p.Yelloww = colour ? 14 : 15;
  p.bbblue = colour ? 1 : 0;
}
