#pragma once
// Which colour tier the terminal gets: chosen once, at start-up, from what the terminal announces
// (COLORTERM, TERM, NO_COLOR and its terminfo entry).
#include <optional>
#include <string>

#include "console/colour_tier.h"

// What the environment says about the terminal; unset variables are empty optionals.
struct TerminalEnvironment {
  std::optional<std::string> term, colorterm, no_color;
  int terminfo_colours = -1;  // the entry's `colors`: -1 no entry found, 0 the entry has none
  std::optional<std::string> sty, tmux;  // set inside GNU screen, inside tmux
  bool terminfo_rgb = false;             // the entry says it takes 24-bit colour (RGB or Tc)
};

// True when the terminal cannot show colour: NO_COLOR set non-empty, TERM unset or "dumb", or a
// terminfo entry with fewer than 8 colours. A missing entry says nothing.
bool is_monochrome(const TerminalEnvironment& env);
// True inside GNU screen (STY set, or a screen* TERM outside tmux), which cannot show 24-bit
// colour and yet passes on the COLORTERM of the terminal it was started from.
bool inside_screen(const TerminalEnvironment& env);
// The best tier the terminal announces. COLORTERM counts only where it can be carried: not
// inside screen, unless the terminfo entry says it takes 24-bit colour.
ColourTier choose_colour_tier(const TerminalEnvironment& env);
