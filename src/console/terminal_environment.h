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
// The path of the running executable: /proc/self/exe, argument zero as the fallback.
std::string running_executable(const std::string& argv0);
