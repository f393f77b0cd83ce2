#pragma once
// The configuration screen and the screens around the colour record: the title screen at
// start-up and the messages for an executable that cannot be read or replaced.
#include "config/colour_record.h"
#include "config/palette.h"
#include "console/console.h"
#include "console/screen.h"

// For a fault, says what went wrong with the executable, waits for a key and ends the program.
void stop_on_fault(Console& c, RecordFault fault);
// Clears the screen and draws the title card; the cursor waits at row 21, white on black.
void show_title_screen(Console& c, const Palette& palette);
// Asks "Color? Y/N" on a cleared screen and takes the first key typed after it: true (colour)
// for Y or y, false (monochrome) for any other key, Escape and extended keys (read whole)
// included. Keys typed before the question showed are dropped.
bool ask_colour(Console& c, const Palette& palette);
// Puts the quiz screen image back in the colours of palette and redraws the car over it.
void recolour_quiz_screen(Console& c, const Palette& palette, total_screen_t image);
