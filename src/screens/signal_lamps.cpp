/*
 * Paints each lamp as two rows of two blanks, so just the background colour shows.
 */
#include "screens/signal_lamps.h"

void draw_lamps(Console& c, int top, int middle, int bottom) {
  struct Lamp {
    int top_row;
    int background;
  };
  for (Lamp lamp :
       {Lamp{top_lamp_row, top}, Lamp{middle_lamp_row, middle}, Lamp{bottom_lamp_row, bottom}}) {
    TextBackground(c, lamp.background);
    for (int row = lamp.top_row; row <= lamp.top_row + 1; ++row) {
      // GotoXY counts from the window's corner: in a window starting at row 2, screen row 9
      // becomes 8.
      GotoXY(c, signal_column - c.window_left + 1, row - c.window_top + 1);
      Write(c, "  ");
    }
  }
}
