#include "screens/reward_animation.h"

#include <cstdint>
#include <memory>
#include <new>

#include "quiz/program.h"
#include "screens/car_track.h"

namespace {

// What subway_car keeps for its run: the screen and console state to put back.
struct RewardRun {
  total_screen_t saved_screen{};
  uint8_t saveattr = 0;
  uint16_t savex = 0, savey = 0;
};

// Waits ms milliseconds without looking at the keyboard: keys stay queued for the quiz.
void wait_ms(Console& c, int ms) {
  for (int i = 0; i < ms; ++i) Delay(c, 1);
}

// Raises the "GO!!" sign, brings the car in, lets it leave past the signal, and puts the
// screen back.
void show_screen_saver(Program& p, RewardRun& run) {
  Console& c = p.console;
  const bool colour = p.palette.color;
  // Without the picture image there is no animation; the quiz simply goes on.
  std::unique_ptr<total_screen_t> save_car(new (std::nothrow) total_screen_t);
  if (!save_car) return;
  Window(c, 1, 1, 80, 25);
  TextColor(c, 15);
  TextBackground(c, 0);
  copy_track_rows(c.total_SCREEN, *save_car);

  Window(c, 1, 1, 80, 25);
  TextColor(c, 15);
  TextBackground(c, 0);
  run.saved_screen = c.total_SCREEN;

  // The sign.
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

  show_green_aspect(p);
  if (colour) recolour_body(*save_car, 112);
  TextColor(c, 15);
  TextBackground(c, 0);
  Window(c, 1, 1, 80, 25);
  GotoXY(c, 80, 25);

  // Arrival: the car slides in from the left edge.
  for (int z = 55; z >= 1; --z) {
    for (int row = track_top_row; row <= track_bottom_row; ++row)
      copy_arrival_row(*save_car, c.total_SCREEN, z, row);
    wait_ms(c, 10);
  }

  // A red or dark signal holds the car until it turns green.
  if (cell(c.total_SCREEN, bottom_lamp_column, bottom_lamp_row).attrib != green_lamp_attrib) {
    wait_ms(c, 400);
    show_green_aspect(p);
    wait_ms(c, 100 + Random(p, 100));
  }

  // Departure: the car leaves to the right; the signal behind it turns red.
  for (int z = 1; z <= 55; ++z) {
    if (z == 20) show_red_aspect(p);
    for (int row = track_top_row; row <= track_bottom_row; ++row)
      copy_departure_row(*save_car, c.total_SCREEN, z, row);
    wait_ms(c, 10);
  }

  Window(c, 1, 1, 80, 25);
  c.total_SCREEN = run.saved_screen;
  c.TextAttr = run.saveattr;
  GotoXY(c, run.savex, run.savey);
}

}  // namespace

void subway_car(Program& p) {
  Console& c = p.console;
  RewardRun run;
  run.savex = static_cast<uint16_t>(WhereX(c));
  run.savey = static_cast<uint16_t>(WhereY(c));
  run.saveattr = c.TextAttr;
  show_screen_saver(p, run);
  TextColor(c, 15);
  TextBackground(c, p.palette.bbblue);
}
