#pragma once
// A terminal too small for the console at start: the player is told its size and what is
// needed, the terminal is asked to grow, and the quiz waits for the room.
#include <string>

#include "console/console_driver.h"
#include "console/machine.h"
#include "terminal/terminal_machine.h"

// What the player reads while the terminal of size `size` is too small, wrapped to its width and
// cut to its height: the size needed and the size found stay, then the way out, then as much of
// the advice as fits.
std::string room_message(ScreenSize size);
// True when a terminal of size `size` holds the whole console.
bool has_room(ScreenSize size);
// Waits, in raw mode, until the terminal holds the console: true then, with the message wiped;
// false when the player leaves with Escape or Ctrl-C. A stop signal ends it as it ends the quiz.
// The driver does the waiting and the key decoding; the terminal shows the message.
bool wait_for_room(ConsoleDriver& driver, TerminalMachine& terminal, ScreenSize size);
