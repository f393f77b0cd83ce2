#pragma once
// The one seam between the program and the machine: keys, clock, delays, presenting the cell
// buffer, and what the screen says and takes in other forms than cells. The console driver
// implements it over either real machine; tests use the virtual platform.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"

struct TimeOfDay {
  uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

// What the terminal should show: the cells and the cursor.
struct Frame {
  const total_screen_t& cells;
  int cursor_column;  // 1-based, whole screen
  int cursor_row;
  bool cursor_visible;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Shows the frame (only what changed since the last one is sent).
  virtual void present(const Frame& frame) = 0;
  // True while a key code is waiting; consumes nothing.
  virtual bool key_pressed() = 0;
  // Sleeps until a key code is waiting or timeout_ms have passed; returns key_pressed().
  virtual bool wait_key(int64_t timeout_ms) = 0;
  // Waits for and takes the next key code; extended keys come as 0, then the scan code.
  virtual uint8_t read_key() = 0;
  // Sleeps ms milliseconds on a schedule, so that successive delays add up exactly.
  virtual void delay(int ms) = 0;
  // Sleeps ms milliseconds on the same schedule, but ends as soon as a key code is waiting;
  // returns key_pressed(). One wait: the program wakes for the key or the deadline only.
  virtual bool delay_or_key(int ms) = 0;
  // Monotonic milliseconds.
  virtual int64_t now_ms() = 0;
  // Wall-clock time of day.
  virtual TimeOfDay time_of_day() = 0;
  // The stand-in for the monochrome video mode: the terminal cannot show colour.
  virtual bool monochrome() = 0;
  // The path of the running executable, reopened by the program to read its trailer.
  virtual std::string executable_path() = 0;
  // Says in words what a sighted player now reads on the screen, for a screen reader; a
  // machine without one (the terminal) ignores it.
  virtual void announce(std::string_view text) { (void)text; }
  // The keys the screen now takes, as the key codes they give ("123S\x1b"), for a machine that
  // offers keys on its screen (a touch screen's key bar); others ignore it.
  virtual void offer_keys(std::string_view keys) { (void)keys; }
  // True while the player asked for less motion (a browser's reduced-motion setting): what
  // would move on the screen stands still, and everything else, the time it takes among it,
  // stays as it is. Asked again at each animation, so a change of the setting counts.
  virtual bool motion_reduced() { return false; }
};
