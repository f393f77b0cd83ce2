#pragma once
// The recreated text console: a cell buffer with a window, a cursor and a current attribute,
// and the CRT-style calls the program draws and reads keys with.
#include <cstdint>
#include <string_view>

#include "console/platform.h"
#include "console/screen.h"

struct Console {
  Platform* platform = nullptr;
  total_screen_t total_SCREEN{};  // the live screen
  // The window, in 1-based whole-screen coordinates.
  int window_left = 1, window_top = 1, window_right = screen_columns, window_bottom = screen_rows;
  // The cursor, in 1-based whole-screen coordinates.
  int cursor_column = 1, cursor_row = 1;
  bool cursor_visible = true;
  uint8_t TextAttr = 7;
  bool CheckBreak = true;  // only recorded: raw mode already keeps Ctrl+C an ordinary key
};

void Window(Console& c, int x1, int y1, int x2, int y2);
void ClrScr(Console& c);
void ClrEol(Console& c);
void GotoXY(Console& c, int x, int y);
int WhereX(const Console& c);
int WhereY(const Console& c);
void TextColor(Console& c, int color);
void TextBackground(Console& c, int color);

// Text output at the cursor in TextAttr, wrapping at the window's right edge and scrolling
// the window; CR, LF, BS and BEL act as on the console.
void Write(Console& c, std::string_view text);
void Write(Console& c, char ch);
void Write(Console& c, long value);
void WriteLn(Console& c, std::string_view text = {});
void WriteLn(Console& c, long value);
inline void Write(Console& c, int value) { Write(c, static_cast<long>(value)); }
inline void WriteLn(Console& c, int value) { WriteLn(c, static_cast<long>(value)); }

void Delay(Console& c, int ms);
bool KeyPressed(Console& c);
char ReadKey(Console& c);
TimeOfDay GetTime(Console& c);
void theCursor(Console& c, bool on);

// Sends the current cells and cursor to the platform.
void present(Console& c);
// Sleeps until a key is waiting or timeout_ms pass (presenting first); true if a key waits.
bool wait_for_key(Console& c, int64_t timeout_ms);
// Waits ms milliseconds on the delay schedule (presenting first), ending early when a key is
// waiting; true if one is.
bool delay_or_key(Console& c, int ms);
