/*
 * Keeps a text screen in memory and draws on it through a window, a cursor and a current
 * attribute, all held in the Console. Output calls change only that state; the platform gets a
 * frame when present runs. Waiting for time or keys and switching the cursor call present first,
 * so the user sees everything written so far. Window and cursor positions are stored as 1-based
 * screen coordinates, while GotoXY, WhereX and WhereY speak in coordinates relative to the window.
 */
#include "console/console.h"

#include <string>

namespace {

// Moves the window's rows up by one and blanks its bottom row in TextAttr.
void scroll_window_up(Console& c) {
  // Top to bottom, so that each row is read before it is overwritten; the other direction would
  // repeat the bottom row throughout.
  for (int row = c.window_top; row < c.window_bottom; ++row)
    for (int col = c.window_left; col <= c.window_right; ++col)
      cell(c.total_SCREEN, col, row) = cell(c.total_SCREEN, col, row + 1);
  for (int col = c.window_left; col <= c.window_right; ++col)
    cell(c.total_SCREEN, col, c.window_bottom) = pc_char{' ', c.TextAttr};
}

// Keeps the column; going back to the left edge takes a separate code 13.
void line_feed(Console& c) {
  if (c.cursor_row < c.window_bottom)
    ++c.cursor_row;
  else
    scroll_window_up(c);
}

void put_char(Console& c, uint8_t ch) {
  switch (ch) {
    case 7:  // bell: the console stays silent
      return;
    case 8:
      if (c.cursor_column > c.window_left) --c.cursor_column;
      return;
    case 10:
      line_feed(c);
      return;
    case 13:
      c.cursor_column = c.window_left;
      return;
    default:
      break;
  }
  cell(c.total_SCREEN, c.cursor_column, c.cursor_row) = pc_char{ch, c.TextAttr};
  // The wrap happens at once, not at the next character: in a full 80x25 window, a character at
  // column 80 of row 25 scrolls the window and leaves the cursor at column 1 of row 25.
  if (++c.cursor_column > c.window_right) {
    c.cursor_column = c.window_left;
    line_feed(c);
  }
}

}  // namespace

void Window(Console& c, int x1, int y1, int x2, int y2) {
  // An impossible window is ignored, as on the console.
  if (x1 < 1 || y1 < 1 || x2 > screen_columns || y2 > screen_rows || x1 > x2 || y1 > y2) return;
  c.window_left = x1;
  c.window_top = y1;
  c.window_right = x2;
  c.window_bottom = y2;
  // The old cursor may lie outside the new window, so it moves to the top left corner; the cells
  // stay as they are.
  c.cursor_column = x1;
  c.cursor_row = y1;
}

void ClrScr(Console& c) {
  for (int row = c.window_top; row <= c.window_bottom; ++row)
    for (int col = c.window_left; col <= c.window_right; ++col)
      cell(c.total_SCREEN, col, row) = pc_char{' ', c.TextAttr};
  c.cursor_column = c.window_left;
  c.cursor_row = c.window_top;
}

void ClrEol(Console& c) {
  for (int col = c.cursor_column; col <= c.window_right; ++col)
    cell(c.total_SCREEN, col, c.cursor_row) = pc_char{' ', c.TextAttr};
}

void GotoXY(Console& c, int x, int y) {
  const int col = c.window_left + x - 1;
  const int row = c.window_top + y - 1;
  // A target outside the window leaves the cursor where it was. With a window starting at column
  // 30, x = 1 means screen column 30.
  if (x < 1 || y < 1 || col > c.window_right || row > c.window_bottom) return;
  c.cursor_column = col;
  c.cursor_row = row;
}

int WhereX(const Console& c) { return c.cursor_column - c.window_left + 1; }
int WhereY(const Console& c) { return c.cursor_row - c.window_top + 1; }

void TextColor(Console& c, int color) {
  // Anything above 15 keeps its low four bits and sets bit 7: 20 becomes 4 + 128 = 132.
  if (color > 15) color = (color & 15) | 128;
  c.TextAttr = static_cast<uint8_t>((c.TextAttr & 0x70) | (color & 0x8F));
}

void TextBackground(Console& c, int color) {
  // Three bits of background leave bit 7 to TextColor, so 12 gives background 4.
  c.TextAttr = static_cast<uint8_t>((c.TextAttr & 0x8F) | ((color & 7) << 4));
}

void Write(Console& c, std::string_view text) {
  for (char ch : text) put_char(c, static_cast<uint8_t>(ch));
}

void Write(Console& c, char ch) { put_char(c, static_cast<uint8_t>(ch)); }

void Write(Console& c, long value) { Write(c, std::to_string(value)); }

void WriteLn(Console& c, std::string_view text) {
  Write(c, text);
  // Text that exactly fills a row has already wrapped, so this pair then leaves a blank row behind
  // it.
  put_char(c, 13);
  put_char(c, 10);
}

void WriteLn(Console& c, long value) { WriteLn(c, std::to_string(value)); }

void present(Console& c) {
  c.platform->present(Frame{c.total_SCREEN, c.cursor_column, c.cursor_row, c.cursor_visible});
}

void Delay(Console& c, int ms) {
  present(c);
  c.platform->delay(ms);
}

bool KeyPressed(Console& c) {
  present(c);
  return c.platform->key_pressed();
}

char ReadKey(Console& c) {
  present(c);
  return static_cast<char>(c.platform->read_key());
}

bool wait_for_key(Console& c, int64_t timeout_ms) {
  present(c);
  return c.platform->wait_key(timeout_ms);
}

bool delay_or_key(Console& c, int ms) {
  present(c);
  return c.platform->delay_or_key(ms);
}

TimeOfDay GetTime(Console& c) { return c.platform->time_of_day(); }

void theCursor(Console& c, bool on) {
  c.cursor_visible = on;
  present(c);
}
