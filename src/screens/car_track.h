#pragma once
// What the reward animation and the screen saver share: the track region the car moves in,
// the signal beside it, and the rules that make each step's picture from the car image.
#include <cstdint>

#include "config/palette.h"
#include "console/console.h"
#include "console/screen.h"

// The car picture occupies rows 7 to 17; it moves within columns 1 to 55.
constexpr int track_top_row = 7;
constexpr int track_bottom_row = 17;
constexpr int track_right_column = 55;

// The car body (the title box of the title card).
constexpr int body_left = 10, body_right = 41, body_top = 12, body_bottom = 15;

// The bottom lamp's attribute when lit green (white on green).
constexpr uint8_t green_lamp_attrib = 47;

// The signal lit green at the bottom (the car may go).
void show_green_aspect(Console& c, const Palette& palette);
// The signal lit red at the top (the car has passed).
void show_red_aspect(Console& c, const Palette& palette);
// True while the bottom lamp on the screen is lit green.
bool signal_is_green(const Console& c);

// Copies rows 7 to 17 of one screen image into another.
void copy_track_rows(const total_screen_t& from, total_screen_t& to);
// Gives every cell of the car body in the picture the attribute attrib.
void recolour_body(total_screen_t& car, uint8_t attrib);

// Arrival step z (55 down to 1), one row: picture cells z..55 go to screen columns 1..56-z.
void copy_arrival_row(const total_screen_t& car, total_screen_t& screen, int z, int row);
// Departure step z (1 to 55), one row: screen column c (z+1..55) takes picture cell c-z.
void copy_departure_row(const total_screen_t& car, total_screen_t& screen, int z, int row);
