#pragma once
// The console's blink: a cell with the blink bit shows its foreground for half a period, then its
// background for as long, by the monotonic clock at the time it is shown.
#include <array>
#include <cstdint>

#include "console/screen.h"

// How long a blinking cell shows its foreground, and then its background.
constexpr int64_t blink_half_period_ms = 267;

// True in the half of the blink period that shows the foreground, at monotonic time now_ms.
bool blink_shows_foreground(int64_t now_ms);
// The next time the blink phase changes after now_ms.
int64_t next_blink_change(int64_t now_ms);
// True when a cell of the screen, or of one row, has the blink bit.
bool has_blinking_cells(const total_screen_t& cells);
bool has_blinking_cells(const std::array<pc_char, screen_columns>& row);
