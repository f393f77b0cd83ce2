#include "screens/car_run.h"

#include "screens/car_track.h"

SavedConsole save_console(const Console& c) {
  return SavedConsole{c.total_SCREEN, c.TextAttr, WhereX(c), WhereY(c)};
}

void restore_console(Console& c, const SavedConsole& saved) {
  // The window comes first because GotoXY counts from the window's corner.
  Window(c, 1, 1, 80, 25);
  c.total_SCREEN = saved.screen;
  c.TextAttr = saved.attr;
  GotoXY(c, saved.x, saved.y);
}

bool car_wait(Console& c, const CarPacing& pace, int ms) {
  if (pace.key_ends) return delay_or_key(c, ms);
  // Without looking at the keyboard: keys typed meanwhile stay queued for the quiz.
  for (int i = 0; i < ms; ++i) Delay(c, 1);
  return false;
}

// With less motion asked for, the track changes once, at a run's last step, to what the moving
// run ends with: the car appears in its place when a moving one would have arrived, and goes
// when it would have left; in between it stands still. The steps keep their waits, so the run
// lasts as long, the signal changes when it would, and a key ends it as it would.
bool car_arrives(Console& c, const total_screen_t& car, const CarPacing& pace) {
  const bool still = c.platform->motion_reduced();
  for (int z = track_right_column; z >= 1; --z) {
    if (!still || z == 1)
      for (int row = track_top_row; row <= track_bottom_row; ++row)
        copy_arrival_row(car, c.total_SCREEN, z, row);
    if (car_wait(c, pace, pace.step_ms(z))) return false;
  }
  return true;
}

bool car_departs(Console& c, const Palette& palette, const total_screen_t& car,
                 const CarPacing& pace) {
  const bool still = c.platform->motion_reduced();
  for (int z = 1; z <= track_right_column; ++z) {
    if (z == 20) show_red_aspect(c, palette);
    // Still: every step's copy at the last step, which leaves the track as the moving car does.
    const int first = still ? 1 : z;
    if (!still || z == track_right_column)
      for (int step = first; step <= z; ++step)
        for (int row = track_top_row; row <= track_bottom_row; ++row)
          copy_departure_row(car, c.total_SCREEN, step, row);
    if (car_wait(c, pace, pace.step_ms(z))) return false;
  }
  return true;
}
