#pragma once
// The car's run along the track, shared by the reward animation and the screen saver: the
// console state an animation puts back, and the arrival and departure at a given pacing.
#include <cstdint>

#include "config/palette.h"
#include "console/console.h"
#include "console/screen.h"

// What an animation puts back when it ends: the cells, the attribute and the cursor.
struct SavedConsole {
  total_screen_t screen{};
  uint8_t attr = 0;
  int x = 1, y = 1;  // as WhereX and WhereY gave them
};

SavedConsole save_console(const Console& c);
// The whole-screen window, the saved cells, attribute and cursor position.
void restore_console(Console& c, const SavedConsole& saved);

// How a run paces its steps: the wait after step z (1 to 55) and whether a key ends a wait.
struct CarPacing {
  int (*step_ms)(int z);
  bool key_ends;
};

// Waits ms milliseconds at the pacing's terms; true when a waiting key ended the wait.
bool car_wait(Console& c, const CarPacing& pace, int ms);

// The car slides in from the left edge, step z from 55 down to 1, each step shown once; false
// when a key ended it.
bool car_arrives(Console& c, const total_screen_t& car, const CarPacing& pace);
// The car leaves to the right, step z from 1 to 55; the signal behind it turns red at step 20.
// False when a key ended it.
bool car_departs(Console& c, const Palette& palette, const total_screen_t& car,
                 const CarPacing& pace);
