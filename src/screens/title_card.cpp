#include "screens/title_card.h"

#include <string>

#include "runtime/version.h"
#include "screens/signal_lamps.h"

namespace {

// Writes text at whole-screen cell (column, row) inside the current window.
void put_at(Console& c, int column, int row, std::string_view text) {
  GotoXY(c, column - c.window_left + 1, row - c.window_top + 1);
  Write(c, text);
}

// Writes one character at whole-screen cell (column, row) inside the current window.
void put_at(Console& c, int column, int row, uint8_t ch) {
  GotoXY(c, column - c.window_left + 1, row - c.window_top + 1);
  Write(c, static_cast<char>(ch));
}

constexpr uint8_t vertical_bar = 124;
constexpr uint8_t full_block = 219;

}  // namespace

// Draws the car around the title box and, in colour, the signal with all three lamps lit.
void actual_draw_car(Console& c, const Palette& palette) {
  const bool colour = palette.color;

  // The title box is the car's body.
  Window(c, 10, 12, 41, 15);
  TextColor(c, 15);
  TextBackground(c, colour ? 2 : 0);
  ClrScr(c);
  if (colour)
    WriteLn(c, std::string("     Zarnip ") + zarnip_version);
  else
    Write(c, std::string(30, '-'));

  // The outline, each piece at its cell.
  Window(c, 1, 3, 80, 25);
  TextColor(c, palette.Ggreen);
  TextBackground(c, 0);
  put_at(c, 11, 11, "/");
  put_at(c, 12, 10, "/");
  put_at(c, 13, 9, "(");
  put_at(c, 14, 9, std::string(32, '='));
  put_at(c, 43, 11, "/");
  put_at(c, 44, 10, "/");
  put_at(c, 45, 9, "(");
  for (int row = 9; row <= 11; ++row) put_at(c, 46, row, vertical_bar);
  put_at(c, 43, 15, "/");
  put_at(c, 44, 14, "/");
  put_at(c, 45, 13, "/");
  for (int column : {15, 30}) {  // the two wheels
    put_at(c, column, 16, "/");
    put_at(c, column, 17, "\\");
    put_at(c, column + 1, 17, "/");
    put_at(c, column + 1, 16, "\\");
  }

  // The lights.
  GotoXY(c, 42, 13 - c.window_top + 1);
  TextColor(c, palette.Yelloww);
  Write(c, "o");
  put_at(c, 44, 11, "o");
  put_at(c, 45, 12, full_block);

  // The signal, all lamps lit; a monochrome screen has none.
  if (colour) {
    Window(c, 1, 2, 80, 25);
    draw_lamps(c, 4, 6, 2);
  }

  Window(c, 1, 1, 80, 25);
}
