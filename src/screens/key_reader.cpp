#include "screens/key_reader.h"

#include <cstdint>
#include <memory>
#include <new>

#include "quiz/program.h"
#include "screens/car_track.h"
#include "screens/title_card.h"

namespace {

// What screen_saver keeps while it waits: the console state to put back, the idle count and
// the body colour of the pass.
struct IdleWait {
  uint16_t savex = 0, savey = 0;
  uint8_t saveattr = 0;
  total_screen_t saved_screen{};
  uint8_t bkg = 0;
  uint8_t x = 0;  // changes of the seconds value since the last reset
  TimeOfDay start;
};

// Waits up to ms milliseconds, ending early when a key is waiting; true if one is.
bool wait_ms(Console& c, int ms) {
  for (int i = 0; i < ms; ++i) {
    Delay(c, 1);
    if (KeyPressed(c)) return true;
  }
  return false;
}

// Milliseconds from the time t until just past the next change of its seconds value.
int64_t until_next_second(const TimeOfDay& t) {
  // The hundredths hide up to 9 ms already gone, so this lands 1 to 10 ms after the change.
  return (100 - t.hundredths) * 10 + 1;
}

// Plays the car leaving and coming back, pass after pass, until a key is waiting; then puts
// the screen back. The key is left waiting.
void show_screen_saver(Program& p, IdleWait& w) {
  Console& c = p.console;
  const bool colour = p.palette.color;
  // Without the picture image there is no animation; the wait for a key goes on.
  std::unique_ptr<total_screen_t> save_car(new (std::nothrow) total_screen_t);
  if (!save_car) return;
  bool the_first_time = true;
  w.saved_screen = c.total_SCREEN;

  actual_draw_car(p);
  TextColor(c, 15);
  TextBackground(c, 0);
  Window(c, 1, 1, 80, 25);
  copy_track_rows(c.total_SCREEN, *save_car);
  TextColor(c, 15);
  TextBackground(c, 0);
  show_green_aspect(p);

  do {
    static constexpr uint8_t body_colours[5] = {6, 1, 2, 4, 5};
    w.bkg = body_colours[Random(p, 5)];
    if (colour && !the_first_time) recolour_body(*save_car, static_cast<uint8_t>(w.bkg * 16 + 15));
    TextColor(c, 15);
    TextBackground(c, 0);
    Window(c, 1, 6, 55, 17);
    ClrScr(c);
    Window(c, 1, 1, 80, 25);
    GotoXY(c, 80, 25);

    // Arrival: the car slides in from the left edge, slowing down.
    if (!the_first_time) {
      for (int z = 55; z >= 1; --z) {
        for (int row = track_top_row; row <= track_bottom_row; ++row) {
          copy_arrival_row(*save_car, c.total_SCREEN, z, row);
          if (KeyPressed(c)) break;
        }
        if (KeyPressed(c)) break;
        wait_ms(c, 75 - z);
      }
    }
    the_first_time = false;

    // A signal that is not green holds the car, then turns green.
    if (cell(c.total_SCREEN, bottom_lamp_column, bottom_lamp_row).attrib != green_lamp_attrib) {
      const int hold = 1100 + Random(p, 1000);
      for (int i = 0; i < hold; ++i) {
        if (KeyPressed(c)) break;
        Delay(c, 1);
      }
      show_green_aspect(p);
      wait_ms(c, 500 + Random(p, 300));
    }

    // Departure: the car leaves to the right, speeding up; the signal behind it turns red.
    for (int z = 1; z <= 55; ++z) {
      if (z == 20) show_red_aspect(p);
      for (int row = track_top_row; row <= track_bottom_row; ++row) {
        copy_departure_row(*save_car, c.total_SCREEN, z, row);
        if (KeyPressed(c)) break;
      }
      if (KeyPressed(c)) break;
      wait_ms(c, 75 - z);
    }

    // The empty track. Half the time (in colour) the signal clears during the pause; the wait
    // for it reuses the pause's counter, so the pause resumes from that wait's length.
    const int16_t n = static_cast<int16_t>(600 + Random(p, 1700));
    for (int16_t m = 1; m <= n; ++m) {
      if (m == 1000) {
        if (Random(p, 4) < 2 && colour) {
          const int16_t clear_after = static_cast<int16_t>(Random(p, 500));
          if (clear_after > 0) {
            for (m = 1; m <= clear_after; ++m) {
              Delay(c, 1);
              if (KeyPressed(c)) break;
            }
            if (m > clear_after) m = clear_after;
          }
          show_green_aspect(p);
        }
      }
      Delay(c, 1);
      if (KeyPressed(c)) break;
    }

    if (Random(p, 20) == 0) wait_ms(c, Random(p, 3000));
  } while (!KeyPressed(c));

  Window(c, 1, 1, 80, 25);
  c.total_SCREEN = w.saved_screen;
  c.TextAttr = w.saveattr;
  GotoXY(c, w.savex, w.savey);
}

}  // namespace

void screen_saver(Program& p) {
  Console& c = p.console;
  IdleWait w;
  w.savex = static_cast<uint16_t>(WhereX(c));
  w.savey = static_cast<uint16_t>(WhereY(c));
  w.saveattr = c.TextAttr;
  w.start = GetTime(c);
  w.x = 0;
  for (;;) {
    const TimeOfDay now = GetTime(c);
    if (now.second != w.start.second) {
      w.start = GetTime(c);
      ++w.x;
    }
    if (w.x > 20) {
      w.start = GetTime(c);
      theCursor(c, false);
      show_screen_saver(p, w);
      w.x = 0;
    }
    if (KeyPressed(c)) return;
    // Sleep until a key comes or the seconds value has just changed; the count stays the same
    // as if the clock were watched all the time.
    wait_for_key(c, until_next_second(GetTime(c)));
  }
}

char rreadkey(Program& p) {
  screen_saver(p);
  const char ch = ReadKey(p.console);
  theCursor(p.console, false);
  return ch;
}
