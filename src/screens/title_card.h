#pragma once
// The title card's picture: the subway-car emblem.
#include "config/palette.h"
#include "console/console.h"

// The subway-car emblem on rows 7 to 17.
void actual_draw_car(Console& c, const Palette& palette);
