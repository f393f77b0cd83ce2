#pragma once
// Reading a key, with the screen saver that plays while none comes.
#include "config/palette.h"
#include "console/console.h"
#include "runtime/random.h"

// Waits for a key, playing the screen saver after about twenty idle seconds; returns the key.
char rreadkey(Console& c, const Palette& palette, Randomizer& rng);
// Returns as soon as a key is waiting, without consuming it.
void screen_saver(Console& c, const Palette& palette, Randomizer& rng);
