#pragma once
// Turns a frame of console cells into the bytes that bring the terminal from what it shows to
// what the frame holds: only the changed cells, cursor moves only where a run breaks, SGR only
// where the look changes. Pure: the terminal backend writes the result in one write().
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/colour_tier.h"
#include "console/machine.h"
#include "console/platform.h"
#include "console/screen.h"

// The SGR state of the terminal: default colours, or colour numbers, reverse video, and bold
// (only the monochrome tier's bright foreground is bold).
struct SgrState {
  int fg = -1, bg = -1;  // console colour, -1 the terminal's default
  bool reverse = false;
  bool bold = false;
  friend bool operator==(const SgrState&, const SgrState&) = default;
};

// How one cell looks on the terminal: the glyph and the SGR state it is drawn in.
struct CellLook {
  uint8_t glyph = ' ';
  SgrState sgr;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The look of a console cell in the tier, in the given blink phase.
CellLook look_of(pc_char c, ColourTier tier, bool blink_on);

// Appends the SGR sequence that changes the terminal from `from` to `to` (nothing if equal).
void append_sgr(std::string& out, ColourTier tier, const SgrState& from, const SgrState& to);

// The console's cursor: an underline, blinking (DECSCUSR 3).
inline constexpr std::string_view underline_cursor = "\x1b[3 q";

// What the terminal is showing, as far as the frames sent so far tell.
struct ShownScreen {
  bool valid = false;  // false: the next frame clears the terminal and paints everything
  std::array<std::array<CellLook, screen_columns>, screen_rows> cells{};
  SgrState sgr;
  bool cursor_known = false;  // false after a cell at the terminal's right edge (pending wrap)
  int cursor_column = 1, cursor_row = 1;
  bool visibility_known = false;
  bool cursor_visible = false;
  bool shape_set = false;  // the underline shape has been selected
  // The console cells the looks above were made from, so unchanged rows are skipped whole.
  total_screen_t made_from{};
  std::array<bool, screen_rows> made_from_known{};
  bool made_in_blink_on = true;
};

// The bytes that make the terminal show frame (empty when nothing changed); updates shown. Without
// utf8 (a locale whose character set is not UTF-8) glyphs beyond ASCII go as their nearest ASCII.
std::string write_frame(ShownScreen& shown, const Frame& frame, ColourTier tier, bool blink_on,
                        ScreenSize size, bool utf8 = true);
