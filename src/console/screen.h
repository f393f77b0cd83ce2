#pragma once
// The 80x25 cell model of the text console: pure data, no I/O.
#include <array>
#include <cstdint>

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;

// One screen cell as the video buffer holds it: character, then attribute.
struct pc_char {
  uint8_t character = ' ';
  uint8_t attrib = 7;
  friend bool operator==(const pc_char&, const pc_char&) = default;
};

// 25 rows of 80 cells (4000 bytes); index [row - 1][column - 1].
using total_screen_t = std::array<std::array<pc_char, screen_columns>, screen_rows>;

// The cell at 1-based (column, row) of the whole screen.
inline pc_char& cell(total_screen_t& s, int column, int row) { return s[row - 1][column - 1]; }
inline const pc_char& cell(const total_screen_t& s, int column, int row) {
  return s[row - 1][column - 1];
}
