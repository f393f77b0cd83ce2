/*
 * Sorts a terminal's description into one of four tiers: monochrome is ruled out first, then
 * 24-bit and 256 colours are tried, and 16 is what remains.
 */
#include "terminal/colour_choice.h"

bool is_monochrome(const TerminalEnvironment& env) {
  if (env.no_color && !env.no_color->empty()) return true;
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
  // Must come first: it returns for an unset TERM, so env.term can be dereferenced below.
  if (is_monochrome(env)) return ColourTier::mono;
  const bool carried = !inside_screen(env) || env.terminfo_rgb;
  if (carried && env.colorterm && (*env.colorterm == "truecolor" || *env.colorterm == "24bit"))
    return ColourTier::truecolor;
  // TERM screen-256color with COLORTERM truecolor but no terminfo_rgb is not carried, so it gets
  // 256 colours here.
  if (env.term->find("256color") != std::string::npos || env.terminfo_colours >= 256)
    return ColourTier::xterm256;
  return ColourTier::basic16;
}
