#pragma once
// The signal beside the track: three lamps in columns 65 and 66, each two rows high.
#include "console/console.h"

constexpr int signal_column = 65;
constexpr int top_lamp_row = 9, middle_lamp_row = 12, bottom_lamp_row = 15;

// Lights the lamps in these background colours, top to bottom, in the current text colour, at
// their screen cells whatever the window.
void draw_lamps(Console& c, int top, int middle, int bottom);
