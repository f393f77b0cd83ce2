#pragma once
// A terminal too small for the console at start: the player is told its size and what is
// needed, the terminal is asked to grow, and the quiz waits for the room.
#include <string>

#include "console/frame_writer.h"
#include "console/terminal.h"

// What the player reads while the terminal of size `size` is too small.
std::string room_message(TerminalSize size);
// True when a terminal of size `size` holds the whole console.
bool has_room(TerminalSize size);
// Waits, in raw mode, until the terminal holds the console: true then, with the message wiped;
// false when the player leaves with Escape or Ctrl-C. A stop signal ends it as it ends the quiz.
bool wait_for_room(TerminalMachine& terminal, TerminalSize size);
