/*
 * Works out the blink phase from the clock value passed in, keeping no state, and scans cells for
 * the blink bit.
 */
#include "console/blink.h"

bool blink_shows_foreground(int64_t now_ms) { return (now_ms / blink_half_period_ms) % 2 == 0; }

// Strictly later than now_ms: 266 gives 267, but 267 gives 534.
int64_t next_blink_change(int64_t now_ms) {
  return (now_ms / blink_half_period_ms + 1) * blink_half_period_ms;
}

bool has_blinking_cells(const std::array<pc_char, screen_columns>& row) {
  for (const pc_char& c : row)
    if (c.attrib & 0x80) return true;
  return false;
}

bool has_blinking_cells(const total_screen_t& cells) {
  for (const auto& row : cells)
    if (has_blinking_cells(row)) return true;
  return false;
}
