#pragma once
struct Program;

// The "GO!!" run of the car after a right answer; restores the screen exactly.
void subway_car(Program& p);
