/*
 * Draws the signal and maps the car picture onto the track step by step; the lamp cells on the
 * screen are themselves the signal's state, with no separate flag.
 */
#include "screens/car_track.h"

#include "screens/signal_lamps.h"

namespace {

// Lights the three lamps in the given background colours, then parks the cursor out of the way.
void show_aspect(Console& c, const Palette& palette, int top, int middle, int bottom) {
  if (!palette.color) return;  // a monochrome screen has no signal
  TextColor(c, 15);
  draw_lamps(c, top, middle, bottom);
  GotoXY(c, 80, 25);
}

}  // namespace

void show_green_aspect(Console& c, const Palette& palette) { show_aspect(c, palette, 0, 0, 2); }

void show_red_aspect(Console& c, const Palette& palette) { show_aspect(c, palette, 4, 0, 0); }

bool signal_is_green(const Console& c) {
  // Background 2 times 16 plus text colour 15 gives 47, which is what show_green_aspect leaves in
  // this cell.
  return cell(c.total_SCREEN, signal_column, bottom_lamp_row).attrib == green_lamp_attrib;
}

void copy_track_rows(const total_screen_t& from, total_screen_t& to) {
  for (int row = track_top_row; row <= track_bottom_row; ++row) to[row - 1] = from[row - 1];
}

void recolour_body(total_screen_t& car, uint8_t attrib) {
  for (int row = body_top; row <= body_bottom; ++row)
    for (int column = body_left; column <= body_right; ++column)
      cell(car, column, row).attrib = attrib;
}

void copy_arrival_row(const total_screen_t& car, total_screen_t& screen, int z, int row) {
  // At z = 53 picture columns 53 to 55 land in screen columns 1 to 3; the rest of the row stays as
  // it was.
  for (int column = z; column <= track_right_column; ++column)
    cell(screen, column - z + 1, row) = cell(car, column, row);
}

void copy_departure_row(const total_screen_t& car, total_screen_t& screen, int z, int row) {
  // At z = 53 screen columns 55 and 54 take picture columns 2 and 1; at z = 55 nothing is copied.
  for (int column = track_right_column; column > z; --column)
    cell(screen, column, row) = cell(car, column - z, row);
}
