#include "screens/screen_saver.h"

#include <cstdint>
#include <memory>
#include <new>

#include "screens/car_run.h"
#include "screens/car_track.h"
#include "screens/title_card.h"

namespace {

// The saver's car slows down as it comes in and speeds up as it leaves; a key ends any wait.
int saver_step_ms(int z) { return 75 - z; }
constexpr CarPacing saver_pacing{saver_step_ms, true};

// Milliseconds from the time t until just past the next change of its seconds value.
int64_t until_next_second(const TimeOfDay& t) {
  // The hundredths hide up to 9 ms already gone, so this lands 1 to 10 ms after the change.
  return (100 - t.hundredths) * 10 + 1;
}

// How many times the seconds value changed from the time `from` to the later time `to`, elapsed_ms
// apart on the steady clock, counting up to `most` (the changes still wanted). A wait that ended
// late (a busy machine) saw more than `most` changes go by, as the steady clock confirms: all
// that were wanted. A clock set back or far ahead counts as one change.
int seconds_changes(const TimeOfDay& from, const TimeOfDay& to, int most, int64_t elapsed_ms) {
  auto of_day = [](const TimeOfDay& t) { return (t.hour * 60 + t.minute) * 60 + t.second; };
  const int passed = ((of_day(to) - of_day(from)) % 86'400 + 86'400) % 86'400;
  if (passed >= 1 && passed <= most) return passed;
  const bool in_step = passed >= 1 && elapsed_ms > int64_t{passed - 1} * 1000 &&
                       elapsed_ms < int64_t{passed + 1} * 1000;
  return in_step ? most : 1;
}

// The empty track after a pass, 600 to 2299 ms. Half the time (in colour) the signal clears at
// the pause's 1000th ms after a wait of its own; the pause then resumes from that wait's
// length, so it runs longer.
void pause_on_empty_track(Console& c, const Palette& palette, Randomizer& rng) {
  const int n = 600 + Random(rng, 1700);
  if (n < 1000) {
    car_wait(c, saver_pacing, n);
    return;
  }
  if (car_wait(c, saver_pacing, 999)) return;
  int resume_from = 1000;
  if (Random(rng, 4) < 2 && palette.color) {
    const int clear_after = Random(rng, 500);
    if (clear_after > 0) {
      car_wait(c, saver_pacing, clear_after);
      resume_from = clear_after;
    }
    show_green_aspect(c, palette);
  }
  car_wait(c, saver_pacing, n - resume_from + 1);
}

// One pass in a body colour drawn for it: the car comes in (not on the first pass, when it is
// already there), stops at a signal that is not green, leaves, and the track stays empty a while.
// After a key every wait ends at once.
void saver_pass(Console& c, const Palette& palette, Randomizer& rng, total_screen_t& car,
                bool first) {
  static constexpr uint8_t body_colours[5] = {6, 1, 2, 4, 5};
  const uint8_t bkg = body_colours[Random(rng, 5)];
  if (palette.color && !first) recolour_body(car, static_cast<uint8_t>(bkg * 16 + 15));
  TextColor(c, 15);
  TextBackground(c, 0);
  Window(c, 1, 6, 55, 17);
  ClrScr(c);
  Window(c, 1, 1, 80, 25);
  GotoXY(c, 80, 25);

  if (!first) car_arrives(c, car, saver_pacing);
  // A signal that is not green holds the car, then turns green.
  if (!signal_is_green(c)) {
    car_wait(c, saver_pacing, 1100 + Random(rng, 1000));
    show_green_aspect(c, palette);
    car_wait(c, saver_pacing, 500 + Random(rng, 300));
  }
  car_departs(c, palette, car, saver_pacing);
  pause_on_empty_track(c, palette, rng);
  if (Random(rng, 20) == 0) car_wait(c, saver_pacing, Random(rng, 3000));
}

// Plays the car leaving and coming back, pass after pass, until a key is waiting; then puts
// the screen back. The key is left waiting.
void show_screen_saver(Console& c, const Palette& palette, Randomizer& rng) {
  // Without the picture image there is no animation; the wait for a key goes on.
  std::unique_ptr<total_screen_t> save_car(new (std::nothrow) total_screen_t);
  if (!save_car) return;
  const SavedConsole saved = save_console(c);

  actual_draw_car(c, palette);
  TextColor(c, 15);
  TextBackground(c, 0);
  Window(c, 1, 1, 80, 25);
  copy_track_rows(c.total_SCREEN, *save_car);
  TextColor(c, 15);
  TextBackground(c, 0);
  show_green_aspect(c, palette);

  bool first = true;
  do {
    saver_pass(c, palette, rng, *save_car, first);
    first = false;
  } while (!KeyPressed(c));
  restore_console(c, saved);
}

}  // namespace

void screen_saver(Console& c, const Palette& palette, Randomizer& rng) {
  TimeOfDay start = GetTime(c);
  int64_t start_ms = c.platform->now_ms();
  int changes = 0;  // changes of the seconds value since the last reset
  for (;;) {
    const TimeOfDay now = GetTime(c);
    if (now.second != start.second) {
      changes += seconds_changes(start, now, 21 - changes, c.platform->now_ms() - start_ms);
      start = GetTime(c);
      start_ms = c.platform->now_ms();
    }
    if (changes > 20) {
      start = GetTime(c);
      start_ms = c.platform->now_ms();
      theCursor(c, false);
      show_screen_saver(c, palette, rng);
      changes = 0;
    }
    if (KeyPressed(c)) return;
    // Sleep until a key comes or the seconds value has just changed for the 21st time; the
    // count stays the same as if the clock were watched all the time.
    wait_for_key(c, until_next_second(GetTime(c)) + int64_t{20 - changes} * 1000);
  }
}

char rreadkey(Console& c, const Palette& palette, Randomizer& rng) {
  screen_saver(c, palette, rng);
  const char ch = ReadKey(c);
  theCursor(c, false);
  return ch;
}
