#include "terminal/terminal_room.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace {

constexpr uint8_t escape_key = 27, ctrl_c = 3;
constexpr char clear_screen[] = "\x1b[H\x1b[2J";
// Joins words that a line must not part (a size, a command): a space that wrapping keeps.
constexpr char kept_space = '\x01';

std::string size_text(int columns, int rows) {
  return std::to_string(columns) + kept_space + "x" + kept_space + std::to_string(rows);
}

// Asks the terminal to resize its window to hold the console, never narrower or lower than it
// is (xterm does so where window operations are allowed; the others ignore it).
std::string grow_request(ScreenSize size) {
  return "\x1b[8;" + std::to_string(std::max(size.rows, screen_rows)) + ";" +
         std::to_string(std::max(size.columns, screen_columns)) + "t";
}

// The line `text` as lines of at most `width` characters, parted at spaces (a word longer than
// the width is cut); a continued item is indented as the item's text.
std::vector<std::string> wrapped(std::string_view text, int width) {
  const size_t indent = text.rfind("- ", 0) == 0 ? 2 : 0;
  std::vector<std::string> lines;
  std::string_view rest = text;
  size_t room = static_cast<size_t>(width);
  std::string lead;
  do {
    std::string_view line = rest;
    if (rest.size() > room) {
      const size_t space = rest.substr(0, room + 1).rfind(' ');
      line = rest.substr(0, space == std::string_view::npos || space == 0 ? room : space);
    }
    std::string shown = lead + std::string(line);
    std::replace(shown.begin(), shown.end(), kept_space, ' ');
    lines.push_back(shown);
    rest.remove_prefix(line.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (lines.size() == 1 && indent < room) {
      lead.assign(indent, ' ');
      room -= indent;
    }
  } while (!rest.empty());
  return lines;
}

}  // namespace

bool has_room(ScreenSize size) {
  return size.columns >= screen_columns && size.rows >= screen_rows;
}

std::string room_message(ScreenSize size) {
  const int width = size.columns > 0 ? size.columns : screen_columns;
  const size_t height = size.rows > 0 ? static_cast<size_t>(size.rows) : SIZE_MAX;
  const std::string needed = "Zarnip has to be run in a terminal of at least " +
                             size_text(screen_columns, screen_rows) + " characters.";
  const std::string found = "This one is " + size_text(size.columns, size.rows) + ".";
  const std::string window = "- a terminal window: drag its edge, or choose a size of " +
                             size_text(screen_columns, screen_rows) + " or more;";
  const std::string tmux = std::string("- tmux, whose status line takes a row: turn it off with ") +
                           " tmux\x01set\x01status\x01off\n  (or make the window larger).";
  // The advice, in the order it is read; what does not fit is left out from the end.
  const std::string_view advice[] = {"Make it larger and the quiz starts at once:", window, tmux};
  const std::string_view leave = "Press Escape to leave.";

  std::vector<std::string> all = wrapped(needed, width);
  for (std::string& line : wrapped(found, width)) all.push_back(std::move(line));
  std::vector<std::string> tail{""};
  for (std::string& line : wrapped(leave, width)) tail.push_back(std::move(line));
  size_t room = height > all.size() + tail.size() ? height - all.size() - tail.size() : 0;
  for (const std::string_view item : advice) {
    std::vector<std::string> lines;
    for (size_t from = 0; from <= item.size();) {
      const size_t end = std::min(item.find('\n', from), item.size());
      for (std::string& line : wrapped(item.substr(from, end - from), width))
        lines.push_back(std::move(line));
      from = end + 1;
    }
    if (lines.size() > room) break;
    room -= lines.size();
    all.insert(all.end(), lines.begin(), lines.end());
  }
  all.insert(all.end(), tail.begin(), tail.end());
  if (all.size() > height) all.resize(height);

  // Raw mode: every line ends with its own carriage return; the last row gets no line feed,
  // which would scroll the first off.
  std::string text = clear_screen;
  for (size_t i = 0; i < all.size(); ++i) {
    text += all[i];
    if (i + 1 < all.size() || all.size() < height) text += "\r\n";
  }
  return text;
}

bool wait_for_room(ConsoleDriver& driver, TerminalMachine& terminal, ScreenSize size) {
  terminal.say(room_message(size) + grow_request(size));
  for (;;) {
    const ScreenSize now = driver.wait_key_or_resize(size);
    if (now != size) {
      size = now;
      if (has_room(size)) {
        terminal.say(clear_screen);
        return true;
      }
      terminal.say(room_message(size));
    }
    while (driver.key_pressed()) {
      const uint8_t key = driver.read_key();
      if (key == 0)
        driver.read_key();  // an extended key's scan code is no key
      else if (key == escape_key || key == ctrl_c)
        return false;
    }
  }
}
