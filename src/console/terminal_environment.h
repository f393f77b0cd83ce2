#pragma once
// What the terminal machine finds out about its terminal and its program: whether the terminal
// will do, its size, how it shows colour and glyphs, and the running executable.
#include <string>

#include "console/frame_writer.h"
#include "console/machine.h"

// True when standard input and output are a terminal of at least 80 x 25; otherwise false and
// reason says why (one line for the user). Touches nothing.
bool terminal_usable(std::string& reason);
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
