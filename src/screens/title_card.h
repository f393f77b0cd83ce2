#pragma once
struct Program;

// The subway-car emblem on rows 7 to 17.
void actual_draw_car(Program& p);
