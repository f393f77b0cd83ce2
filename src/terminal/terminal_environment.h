#pragma once
// What the terminal machine finds out about its terminal and its program: whether the terminal
// will do, its size, how it shows colour and glyphs, and the running executable.
#include <string>

#include "console/machine.h"
#include "terminal/colour_choice.h"
#include "terminal/frame_writer.h"

// What the terminal at start is to the program: one that holds the console, one that is too
// small for it, or none (standard input or output is not a terminal).
enum class TerminalFit { fits, too_small, not_a_terminal };
// Looks at standard input and output; size is the terminal's size (a terminal that does not know
// it, a serial line, is taken at COLUMNS and LINES). Touches nothing.
TerminalFit terminal_fit(ScreenSize& size);
// The terminal's size now, or 80 x 25 when it cannot tell.
ScreenSize query_size();
// The colour tier, the character set and the size, as the environment tells them at start.
MachineCapabilities terminal_capabilities();
// True when the terminal may be asked for its cursor shape: a TERM that names a terminal which
// reads the question as a string (not dumb, not the Linux console, which would show it).
bool may_ask_cursor_shape();
// The path of the running executable: /proc/self/exe, argument zero as the fallback.
std::string running_executable(const std::string& argv0);

// The `colors` number of terminal type `term` from its terminfo entry (terminfo_entry.h): -1 when
// it has no entry, 0 when the entry has no colours.
int terminfo_colours(const std::string& term);

// What the terminfo entry of `term` says of colour: `colors` as terminfo_colours gives it, and
// whether it takes 24-bit colour (the RGB or Tc capability).
struct TerminfoColour {
  int colours = -1;
  bool rgb = false;
};
TerminfoColour terminfo_colour(const std::string& term);

// Reads the environment of this process (and the terminfo entry of its TERM).
TerminalEnvironment read_terminal_environment();
