#pragma once
// Raw mode, the terminal's own output descriptor, the monotonic clock, and the timer that cuts a
// blocking write short.
#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <ctime>

// The raw-mode settings made from the saved ones.
termios raw_settings(const termios& saved);
// A descriptor of its own on the terminal of standard output, non-blocking, so that a terminal
// that stops reading cannot hold a write; -1 when the terminal cannot be opened again (after su,
// for one). Setting O_NONBLOCK on standard output would change it for the shell too.
int open_output();
// Monotonic nanoseconds.
int64_t monotonic_ns();
// ns nanoseconds (none when negative) as a timespec.
timespec timespec_of(int64_t ns);

// Cuts a blocking write short after ns: SIGALRM, caught without SA_RESTART, for as long as it
// lives; the handler found is put back after.
class WriteTimer {
 public:
  explicit WriteTimer(int64_t ns);
  ~WriteTimer();
  WriteTimer(const WriteTimer&) = delete;
  WriteTimer& operator=(const WriteTimer&) = delete;

 private:
  struct sigaction previous_ {};
};
