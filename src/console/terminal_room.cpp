#include "console/terminal_room.h"

#include <algorithm>
#include <string_view>

#include "console/key_decoder.h"
#include "console/screen.h"

namespace {

constexpr uint8_t escape_key = 27, ctrl_c = 3;
constexpr char clear_screen[] = "\x1b[H\x1b[2J";

std::string size_text(int columns, int rows) {
  return std::to_string(columns) + " x " + std::to_string(rows);
}

// Asks the terminal to resize its window to hold the console, never narrower or lower than it
// is (xterm does so where window operations are allowed; the others ignore it).
std::string grow_request(TerminalSize size) {
  return "\x1b[8;" + std::to_string(std::max(size.rows, screen_rows)) + ";" +
         std::to_string(std::max(size.columns, screen_columns)) + "t";
}

}  // namespace

bool has_room(TerminalSize size) {
  return size.columns >= screen_columns && size.rows >= screen_rows;
}

std::string room_message(TerminalSize size) {
  // Raw mode: every line ends with its own carriage return.
  const std::string_view lines[] = {
      "Make it larger and the quiz starts at once:",
      "- a terminal window: drag its edge, or choose a size of 80 x 25 or more;",
      "- tmux, whose status line takes a row: turn it off with  tmux set status off",
      "  (or make the window larger).",
      "",
      "Press Escape to leave.",
  };
  std::string text = clear_screen;
  text += "Zarnip has to be run in a terminal of at least " +
          size_text(screen_columns, screen_rows) + " characters.\r\n";
  text += "This one is " + size_text(size.columns, size.rows) + ".\r\n";
  for (const std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

bool wait_for_room(TerminalMachine& terminal, TerminalSize size) {
  terminal.say(room_message(size) + grow_request(size));
  KeyDecoder keys;
  for (;;) {
    terminal.check_stop();
    terminal.screen_kept();  // takes a resize
    const TerminalSize now = terminal.capabilities().size;
    if (now.columns != size.columns || now.rows != size.rows) {
      size = now;
      if (has_room(size)) {
        terminal.say(clear_screen);
        return true;
      }
      terminal.say(room_message(size));
    }
    char buffer[256];
    int64_t arrived_ms = 0;
    while (const size_t n = terminal.read_input(buffer, sizeof buffer, arrived_ms))
      keys.feed(std::string_view(buffer, n), arrived_ms);
    terminal.check_stop();  // the terminal hung up
    keys.tick(terminal.now_ns() / 1'000'000);
    while (keys.has_key()) {
      const uint8_t key = keys.take();
      if (key == 0 && keys.has_key())
        keys.take();  // an extended key's scan code is no key
      else if (key == escape_key || key == ctrl_c)
        return false;
    }
    const auto settle_ms = keys.deadline();  // a lone Escape is known only after a pause
    terminal.wait(settle_ms ? *settle_ms * 1'000'000 : Machine::forever_ns, true);
  }
}
