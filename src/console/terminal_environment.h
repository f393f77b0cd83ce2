#pragma once
// What the terminal machine finds out about its terminal and its program: whether the terminal
// will do, its size, how it shows colour and glyphs, and the running executable.
#include <string>

#include "console/frame_writer.h"
#include "console/machine.h"

// What the terminal at start is to the program: one that holds the console, one that is too
// small for it, or none (standard input or output is not a terminal).
enum class TerminalFit { fits, too_small, not_a_terminal };
// Looks at standard input and output; size is the terminal's size (a terminal that does not know
// it, a serial line, is taken at COLUMNS and LINES). Touches nothing.
TerminalFit terminal_fit(TerminalSize& size);
// The terminal's size now, or 80 x 25 when it cannot tell.
TerminalSize query_size();
// The colour tier, the character set and the size, as the environment tells them at start.
MachineCapabilities terminal_capabilities();
// The terminfo entry's reset of the cursor shape (Se) for terminal type term; empty when it has
// none.
std::string terminfo_cursor_reset(const std::string& term, int fd);
// True when the terminal may be asked for its cursor shape: a TERM that names a terminal which
// reads the question as a string (not dumb, not the Linux console, which would show it).
bool may_ask_cursor_shape();
// The path of the running executable: /proc/self/exe, argument zero as the fallback.
std::string running_executable(const std::string& argv0);
