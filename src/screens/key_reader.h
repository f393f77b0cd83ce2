#pragma once
struct Program;

// Waits for a key, playing the screen saver after about twenty idle seconds; returns the key.
char rreadkey(Program& p);
// Returns as soon as a key is waiting, without consuming it.
void screen_saver(Program& p);
