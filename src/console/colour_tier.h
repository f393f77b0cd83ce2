#pragma once
// The sixteen console colours and the tiers a machine shows them in: the VGA colours, their ANSI
// numbers and their nearest xterm-256 entries.
#include <cstdint>

enum class ColourTier {
  mono,       // no colour: reverse video for a non-black background, default colours otherwise
  basic16,    // SGR 30-37 / 40-47, 90-97 for the bright foregrounds
  xterm256,   // the nearest entries of the xterm 256-colour palette
  truecolor,  // the exact VGA colours
};

struct Rgb {
  uint8_t r, g, b;
};

// The VGA colour of console colour 0-15 (brown is #AA5500).
Rgb vga_rgb(int colour);
// The ANSI colour number 0-7 of console colour 0-7 (the console counts blue 1, red 4).
int ansi_of(int colour);
// The xterm 256-colour index nearest to console colour 0-15 (only the fixed entries 16-255).
int xterm256_of(int colour);
