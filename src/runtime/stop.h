#pragma once
// How the program ends: every stop and every fatal run-time error unwinds to main, which runs
// the exit handlers and leaves with the code.
#include <cstdint>

// The runtime's result codes: a file step gives one (0 when it went well), and a fatal run-time
// error ends the program with one as its number and exit code.
namespace result_code {
constexpr uint16_t ok = 0;
constexpr uint16_t file_not_found = 2;
constexpr uint16_t path_not_found = 3;
constexpr uint16_t too_many_open_files = 4;
constexpr uint16_t access_denied = 5;
constexpr uint16_t disk_read_error = 100;
constexpr uint16_t disk_write_error = 101;
constexpr uint16_t file_not_open = 103;
constexpr uint16_t seek_error = 156;
constexpr uint16_t heap_overflow = 203;
}  // namespace result_code

// An orderly stop with an exit code (0 for every end of the quiz itself).
struct ProgramStop {
  int code;
};

// A fatal run-time error; number is one of the result codes above, which is also the exit code.
struct RuntimeError {
  int number;
};

[[noreturn]] inline void halt(int code) { throw ProgramStop{code}; }
[[noreturn]] inline void run_error(int number) { throw RuntimeError{number}; }
