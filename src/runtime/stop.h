#pragma once
// How the program ends: every stop and every fatal run-time error unwinds to main, which runs
// the exit handlers and leaves with the code.

// An orderly stop with an exit code (0 for every end of the quiz itself).
struct ProgramStop {
  int code;
};

// A fatal run-time error; number is the runtime's error number (2 file not found, 100 disk read
// error, 103 file not open, 203 heap overflow, ...), which is also the exit code.
struct RuntimeError {
  int number;
};

[[noreturn]] inline void halt(int code) { throw ProgramStop{code}; }
[[noreturn]] inline void run_error(int number) { throw RuntimeError{number}; }
