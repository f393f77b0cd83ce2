#pragma once
// The reward for a right answer: the subway car's run across the screen.
#include "config/palette.h"
#include "console/console.h"
#include "runtime/random.h"

// The "GO!!" run of the car after a right answer; restores the screen exactly.
void subway_car(Console& c, const Palette& palette, Randomizer& rng);
