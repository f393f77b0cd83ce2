#pragma once
// How the terminal shows the sixteen console colours: the tier is chosen once, at start-up, from
// what the terminal announces (COLORTERM, TERM, NO_COLOR and its terminfo entry).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class ColourTier {
  mono,       // no colour: reverse video for a non-black background, default colours otherwise
  basic16,    // SGR 30-37 / 40-47, 90-97 for the bright foregrounds
  xterm256,   // the nearest entries of the xterm 256-colour palette
  truecolor,  // the exact VGA colours
};

// What the environment says about the terminal; unset variables are empty optionals.
struct TerminalEnvironment {
  std::optional<std::string> term, colorterm, no_color;
  int terminfo_colours = -1;  // the entry's `colors`: -1 no entry found, 0 the entry has none
  std::optional<std::string> sty, tmux;  // set inside GNU screen, inside tmux
  bool terminfo_rgb = false;             // the entry says it takes 24-bit colour (RGB or Tc)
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

// True when the terminal cannot show colour: NO_COLOR set non-empty, TERM unset or "dumb", or a
// terminfo entry with fewer than 8 colours. A missing entry says nothing.
bool is_monochrome(const TerminalEnvironment& env);
// True inside GNU screen (STY set, or a screen* TERM outside tmux), which cannot show 24-bit
// colour and yet passes on the COLORTERM of the terminal it was started from.
bool inside_screen(const TerminalEnvironment& env);
// The best tier the terminal announces. COLORTERM counts only where it can be carried: not
// inside screen, unless the terminfo entry says it takes 24-bit colour.
ColourTier choose_colour_tier(const TerminalEnvironment& env);

// The `colors` number of terminal type `term` from the terminfo library: -1 when it has no entry,
// 0 when the entry has no colours. Prints nothing and leaves the terminal on `fd` as it is.
int terminfo_colours(const std::string& term, int fd);

// What the terminfo entry of `term` says of colour: `colors` as terminfo_colours gives it, and
// whether it takes 24-bit colour (the RGB or Tc capability).
struct TerminfoColour {
  int colours = -1;
  bool rgb = false;
};
TerminfoColour terminfo_colour(const std::string& term, int fd);

// Reads the environment of this process (and the terminfo entry of its TERM).
TerminalEnvironment read_terminal_environment();
