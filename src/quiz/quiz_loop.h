#pragma once
// The main program: start-up, the fixed layout and the question cycle.
struct Program;

// Runs the whole program on p (p.console.platform set, p.transit.exe_name given by main or a
// test); returns the exit code once the exit handlers have run.
int run_zarnip(Program& p);
