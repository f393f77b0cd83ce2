#pragma once
// The main program: start-up, the fixed layout and the question cycle.
struct Program;

// Runs the whole program on p (p.console.platform set, p.transit.exe_name given by main or a
// test); returns the exit code once the exit handlers have run.
int run_zarnip(Program& p);

// The title bar, the black band above the title card and the empty question area.
void draw_fixed_layout(Program& p);
// One question: ask it, wait for an accepted answer key, count, judge and reward it.
void question_cycle(Program& p);
// Runs the exit-handler chain until it is empty; a handler's own failure is dropped.
void run_exit_handlers(Program& p);
