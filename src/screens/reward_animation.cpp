#include "screens/reward_animation.h"

#include <memory>
#include <new>

#include "screens/car_run.h"
#include "screens/car_track.h"

namespace {

// Every step of the reward run takes 10 ms, and no key cuts it short.
int reward_step_ms(int /*z*/) { return 10; }
constexpr CarPacing reward_pacing{reward_step_ms, false};

// The sign at columns 50 to 55: "GO!!" twice, blinking white on green in colour.
void raise_go_sign(Console& c, bool colour) {
  Window(c, 50, 8, 55, 14);
  if (colour) TextBackground(c, 2);
  ClrScr(c);
  TextBackground(c, 0);
  Window(c, 1, 1, 80, 25);
  if (colour) TextColor(c, 143);
  GotoXY(c, 51, 10);
  WriteLn(c, "GO!!");
  GotoXY(c, 51, 12);
  WriteLn(c, "GO!!");
  TextColor(c, 15);
}

// Raises the sign, brings the car in, lets it leave past the signal, and puts the screen back.
void run_reward(Console& c, const Palette& palette, Randomizer& rng, const SavedConsole& saved) {
  const bool colour = palette.color;
  // Without the picture image there is no animation; the quiz simply goes on.
  std::unique_ptr<total_screen_t> save_car(new (std::nothrow) total_screen_t);
  if (!save_car) return;
  Window(c, 1, 1, 80, 25);
  TextColor(c, 15);
  TextBackground(c, 0);
  copy_track_rows(c.total_SCREEN, *save_car);

  raise_go_sign(c, colour);
  show_green_aspect(c, palette);
  if (colour) recolour_body(*save_car, 112);
  TextColor(c, 15);
  TextBackground(c, 0);
  Window(c, 1, 1, 80, 25);
  GotoXY(c, 80, 25);

  car_arrives(c, *save_car, reward_pacing);
  // A red or dark signal holds the car until it turns green.
  if (!signal_is_green(c)) {
    car_wait(c, reward_pacing, 400);
    show_green_aspect(c, palette);
    car_wait(c, reward_pacing, 100 + Random(rng, 100));
  }
  car_departs(c, palette, *save_car, reward_pacing);
  restore_console(c, saved);
}

}  // namespace

void subway_car(Console& c, const Palette& palette, Randomizer& rng) {
  run_reward(c, palette, rng, save_console(c));
  TextColor(c, 15);
  TextBackground(c, palette.bbblue);
}
