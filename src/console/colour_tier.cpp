/*
 * Turns the sixteen console colours into RGB, ANSI and xterm numbers, and chooses a colour tier
 * from a description of the terminal. The choice runs from worst to best knowledge: a terminal
 * without colour is ruled out first, then 24-bit colour is tried, then 256 colours, and sixteen
 * colours remain as the fallback. The conversions keep no state; the xterm one searches for the
 * entry closest to the RGB table.
 */
#include "console/colour_tier.h"

#include <array>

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
Rgb xterm_rgb(int index) {
  if (index >= 232) {
    // The ramp runs from 8 at index 232 to 238 at 255, so the value fits a byte.
    const auto v = static_cast<uint8_t>(8 + 10 * (index - 232));
    return {v, v, v};
  }
  constexpr std::array<uint8_t, 6> level = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  // Red is the most significant base-6 digit: index 130 gives i = 114, digits 3, 1, 0 and so (175,
  // 95, 0).
  return {level[i / 36], level[i / 6 % 6], level[i % 6]};
}

int distance2(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  // Squared distance ranks colours as the true distance would, without a root.
  return dr * dr + dg * dg + db * db;
}

}  // namespace

Rgb vga_rgb(int colour) { return vga[colour & 15]; }

int ansi_of(int colour) {
  constexpr std::array<int, 8> ansi = {0, 4, 2, 6, 1, 5, 3, 7};
  // Bright colours fold onto their dark ones: 12 becomes 4, which gives ANSI 1.
  return ansi[colour & 7];
}

int xterm256_of(int colour) {
  const Rgb want = vga_rgb(colour);
  int best = 16;
  for (int i = 17; i < 256; ++i)
    if (distance2(xterm_rgb(i), want) < distance2(xterm_rgb(best), want)) best = i;
  return best;
}

bool is_monochrome(const TerminalEnvironment& env) {
  if (env.no_color && !env.no_color->empty()) return true;
  // Callers that get false may dereference env.term, as choose_colour_tier does.
  if (!env.term || env.term->empty() || *env.term == "dumb") return true;
  return env.terminfo_colours >= 0 && env.terminfo_colours < 8;
}

bool inside_screen(const TerminalEnvironment& env) {
  if (env.sty && !env.sty->empty()) return true;
  // tmux also calls itself screen in TERM, and carries 24-bit colour where its terminal does.
  const bool in_tmux = env.tmux && !env.tmux->empty();
  return !in_tmux && env.term && env.term->rfind("screen", 0) == 0;
}

ColourTier choose_colour_tier(const TerminalEnvironment& env) {
  if (is_monochrome(env)) return ColourTier::mono;
  const bool carried = !inside_screen(env) || env.terminfo_rgb;
  if (carried && env.colorterm && (*env.colorterm == "truecolor" || *env.colorterm == "24bit"))
    return ColourTier::truecolor;
  if (env.term->find("256color") != std::string::npos || env.terminfo_colours >= 256)
    return ColourTier::xterm256;
  return ColourTier::basic16;
}
