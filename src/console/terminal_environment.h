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
// The path of the running executable: /proc/self/exe, argument zero as the fallback.
std::string running_executable(const std::string& argv0);
