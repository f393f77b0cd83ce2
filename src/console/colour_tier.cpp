/*
 * Maps console colour numbers to RGB, ANSI numbers and xterm-256 indexes by table lookup. The
 * xterm table is computed from the VGA table, so an edit there carries over to it. Numbers are
 * masked, not checked: 16 reads as 0.
 */
#include "console/colour_tier.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::array<Rgb, 16> vga = {{{0x00, 0x00, 0x00},
                                      {0x00, 0x00, 0xAA},
                                      {0x00, 0xAA, 0x00},
                                      {0x00, 0xAA, 0xAA},
                                      {0xAA, 0x00, 0x00},
                                      {0xAA, 0x00, 0xAA},
                                      {0xAA, 0x55, 0x00},
                                      {0xAA, 0xAA, 0xAA},
                                      {0x55, 0x55, 0x55},
                                      {0x55, 0x55, 0xFF},
                                      {0x55, 0xFF, 0x55},
                                      {0x55, 0xFF, 0xFF},
                                      {0xFF, 0x55, 0x55},
                                      {0xFF, 0x55, 0xFF},
                                      {0xFF, 0xFF, 0x55},
                                      {0xFF, 0xFF, 0xFF}}};

// The RGB of xterm palette entry 16-255 (the 6x6x6 cube, then the grey ramp).
constexpr Rgb xterm_rgb(int index) {
  // The ramp runs from 8 at 232 to 238 at 255, so the value fits a byte.
  if (index >= 232) {
    const auto v = static_cast<uint8_t>(8 + 10 * (index - 232));
    return {v, v, v};
  }
  constexpr std::array<uint8_t, 6> level = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  // Red steps by 36, green by 6, blue by 1: index 130 gives i = 114, steps 3, 1, 0 and so (175,
  // 95, 0), the match for brown.
  return {level[i / 36], level[i / 6 % 6], level[i % 6]};
}

constexpr int distance2(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

Rgb vga_rgb(int colour) { return vga[colour & 15]; }

int ansi_of(int colour) {
  // Swaps bits 0 and 2, blue and red: 1 becomes 4, 6 becomes 3. The mask drops the bright bit, so
  // 9 also gives 4.
  constexpr std::array<int, 8> ansi = {0, 4, 2, 6, 1, 5, 3, 7};
  return ansi[colour & 7];
}

// Found as the program is compiled: searched at the first frame, they took longer than drawing it.
constexpr std::array<int, 16> nearest_xterm256 = [] {
  std::array<int, 16> nearest{};
  for (int colour = 0; colour < 16; ++colour) {
    const Rgb want = vga[static_cast<size_t>(colour)];
    int best = 16;
    // The strict comparison keeps the lowest index on a tie.
    for (int i = 17; i < 256; ++i)
      if (distance2(xterm_rgb(i), want) < distance2(xterm_rgb(best), want)) best = i;
    nearest[static_cast<size_t>(colour)] = best;
  }
  return nearest;
}();

int xterm256_of(int colour) { return nearest_xterm256[static_cast<size_t>(colour & 15)]; }
