#include "terminal/frame_writer.h"

#include <algorithm>

#include "console/blink.h"
#include "console/cp437.h"

namespace {

constexpr uint8_t startup_attribute = 0x07;  // light grey on black, no blink

// The SGR parameters of a foreground (or background) colour in the tier.
std::string colour_parameters(ColourTier tier, int colour, bool background) {
  switch (tier) {
    case ColourTier::truecolor: {
      const Rgb c = vga_rgb(colour);
      return std::string(background ? "48;2;" : "38;2;") + std::to_string(c.r) + ';' +
             std::to_string(c.g) + ';' + std::to_string(c.b);
    }
    case ColourTier::xterm256:
      return std::string(background ? "48;5;" : "38;5;") + std::to_string(xterm256_of(colour));
    case ColourTier::basic16:
    case ColourTier::mono:
      break;
  }
  if (background) return std::to_string(40 + ansi_of(colour));
  return std::to_string((colour < 8 ? 30 : 90) + ansi_of(colour));
}

// True when the look can be drawn in the SGR state sgr as it stands.
bool drawable_in(const CellLook& look, const SgrState& sgr) {
  if (look.sgr == sgr) return true;
  // A blank shows no foreground, and no intensity unless reversed (then it is the ground).
  return look.glyph == ' ' && look.sgr.bg == sgr.bg && look.sgr.reverse == sgr.reverse &&
         (look.sgr.fg >= 0) == (sgr.fg >= 0) && (!look.sgr.reverse || look.sgr.bold == sgr.bold);
}

// Moves the cursor over the unchanged cells before column by writing them again, when that is
// shorter than a cursor move and needs no SGR change. True if it did.
bool rewrite_gap(std::string& out, const ShownScreen& shown, int column, int row,
                 size_t move_length, bool utf8) {
  if (!shown.cursor_known || shown.cursor_row != row || shown.cursor_column >= column) return false;
  std::string gap;
  for (int c = shown.cursor_column; c < column; ++c) {
    const CellLook& look = shown.cells[row - 1][c - 1];
    if (!drawable_in(look, shown.sgr)) return false;
    append_cp437_glyph(gap, look.glyph, utf8);
    if (gap.size() >= move_length) return false;
  }
  out += gap;
  return true;
}

void append_cursor_move(std::string& out, int column, int row) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

}  // namespace

CellLook look_of(pc_char c, ColourTier tier, bool blink_on) {
  CellLook look;
  look.glyph = c.character == 0 ? ' ' : c.character;
  const int fg = c.attrib & 15, bg = (c.attrib >> 4) & 7;
  const bool blanked = (c.attrib & 0x80) && !blink_on;  // the blink phase shows the background
  if (tier == ColourTier::mono) {
    // Text the colours would hide stays hidden: foreground equal to the background.
    look.sgr.reverse = bg != 0;
    if (blanked || fg == bg) look.glyph = ' ';
    // A bright foreground is bold, as a monochrome monitor shows intensity; a blank on the
    // terminal's own ground has none to show.
    look.sgr.bold = fg >= 8 && (look.glyph != ' ' || look.sgr.reverse);
    return look;
  }
  if (c.attrib == startup_attribute) return look;  // the terminal's own colours
  look.sgr.fg = blanked ? bg : fg;
  look.sgr.bg = bg;
  return look;
}

void append_sgr(std::string& out, ColourTier tier, const SgrState& from, const SgrState& to) {
  if (from == to) return;
  if (to == SgrState{}) {
    out += "\x1b[0m";
    return;
  }
  std::string params;
  auto add = [&params](const std::string& p) {
    if (!params.empty()) params += ';';
    params += p;
  };
  if (from.fg != to.fg) add(to.fg < 0 ? "39" : colour_parameters(tier, to.fg, false));
  if (from.bg != to.bg) add(to.bg < 0 ? "49" : colour_parameters(tier, to.bg, true));
  if (from.reverse != to.reverse) add(to.reverse ? "7" : "27");
  if (from.bold != to.bold) add(to.bold ? "1" : "22");
  out += "\x1b[";
  out += params;
  out += 'm';
}

namespace {

// Forgets what the terminal shows: the frame starts from default attributes, a cleared screen
// and the cursor at home.
void start_afresh(std::string& out, ShownScreen& shown) {
  out += "\x1b[0m\x1b[H\x1b[2J";
  for (auto& row : shown.cells) row.fill(CellLook{});
  shown.made_from_known.fill(false);
  shown.sgr = SgrState{};
  shown.cursor_known = true;
  shown.cursor_column = shown.cursor_row = 1;
  shown.valid = true;
}

// Draws one cell whose look changed: the cursor hidden, moved there (or over a short gap), the
// SGR changed where needed, the glyph.
void write_cell(std::string& out, ShownScreen& shown, const CellLook& want, int column, int row,
                ColourTier tier, ScreenSize size, bool utf8) {
  if (!shown.visibility_known || shown.cursor_visible) {
    out += "\x1b[?25l";  // no cursor flying over the screen while it is drawn
    shown.visibility_known = true;
    shown.cursor_visible = false;
  }
  if (!shown.cursor_known || shown.cursor_column != column || shown.cursor_row != row) {
    std::string move;
    append_cursor_move(move, column, row);
    if (!rewrite_gap(out, shown, column, row, move.size(), utf8)) out += move;
  }
  // A blank shows no foreground: keep the current one if only it differs.
  SgrState sgr = want.sgr;
  if (drawable_in(want, shown.sgr)) sgr = shown.sgr;
  append_sgr(out, tier, shown.sgr, sgr);
  shown.sgr = sgr;
  append_cp437_glyph(out, want.glyph, utf8);
  shown.cells[row - 1][column - 1] = want;
  // At the terminal's right edge the cursor waits to wrap: its position is unknown.
  shown.cursor_known = column < size.columns;
  shown.cursor_column = column + 1;
  shown.cursor_row = row;
}

// Draws the cells of one row that changed; a row made from the same cells is skipped whole.
void write_row(std::string& out, ShownScreen& shown, const Frame& frame, int row, int columns,
               ColourTier tier, bool blink_on, ScreenSize size, bool utf8) {
  auto& made_from = shown.made_from[row - 1];
  const auto& cells = frame.cells[row - 1];
  if (shown.made_from_known[row - 1] && made_from == cells &&
      (blink_on == shown.made_in_blink_on || !has_blinking_cells(cells)))
    return;
  // A row cut by a narrow terminal is looked at again every time.
  shown.made_from_known[row - 1] = columns == screen_columns;
  made_from = cells;
  for (int column = 1; column <= columns; ++column) {
    const CellLook want = look_of(cell(frame.cells, column, row), tier, blink_on);
    if (want != shown.cells[row - 1][column - 1])
      write_cell(out, shown, want, column, row, tier, size, utf8);
  }
}

// Puts the cursor where the frame has it, shown or hidden.
void place_cursor(std::string& out, ShownScreen& shown, const Frame& frame, int columns, int rows) {
  const int cursor_column = std::clamp(frame.cursor_column, 1, std::max(1, columns));
  const int cursor_row = std::clamp(frame.cursor_row, 1, std::max(1, rows));
  if (!shown.cursor_known || shown.cursor_column != cursor_column ||
      shown.cursor_row != cursor_row) {
    append_cursor_move(out, cursor_column, cursor_row);
    shown.cursor_known = true;
    shown.cursor_column = cursor_column;
    shown.cursor_row = cursor_row;
  }
  if (frame.cursor_visible && (!shown.visibility_known || !shown.cursor_visible)) {
    if (!shown.shape_set) out += underline_cursor;
    shown.shape_set = true;
    out += "\x1b[?25h";
  } else if (!frame.cursor_visible && (!shown.visibility_known || shown.cursor_visible)) {
    out += "\x1b[?25l";
  }
  shown.visibility_known = true;
  shown.cursor_visible = frame.cursor_visible;
}

}  // namespace

std::string write_frame(ShownScreen& shown, const Frame& frame, ColourTier tier, bool blink_on,
                        ScreenSize size, bool utf8) {
  std::string out;
  if (!shown.valid) start_afresh(out, shown);
  const int columns = std::min(screen_columns, size.columns);
  const int rows = std::min(screen_rows, size.rows);
  for (int row = 1; row <= rows; ++row)
    write_row(out, shown, frame, row, columns, tier, blink_on, size, utf8);
  shown.made_in_blink_on = blink_on;
  place_cursor(out, shown, frame, columns, rows);
  return out;
}
