#pragma once
// The terminal's signals: what the handlers share with the program, and the handlers that put
// the terminal back on every way out. Handlers only set flags, write the wake-up pipe, write
// fixed bytes and call tcsetattr.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <string_view>

struct SignalShared {
  volatile sig_atomic_t raw_active = 0;   // raw mode is on: a way out must put the terminal back
  volatile sig_atomic_t want_raw = 0;     // raw mode is wanted again after a stop
  volatile sig_atomic_t stop_signal = 0;  // the first SIGTERM, SIGHUP or SIGINT
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  int wake_read = -1, wake_write = -1;
  int out = STDOUT_FILENO;  // the terminal, opened again non-blocking when it can be
  termios saved{};
  termios raw{};
  // What gives the terminal back its look (restore_sequence_with), for the ways out.
  char restore[64] = {};
  volatile sig_atomic_t restore_size = 0;
  // The terminal's answers to the program's question are due: the ways out drop the input left,
  // so that none of it reaches the shell.
  volatile sig_atomic_t answer_due = 0;
};
extern SignalShared signal_shared;

// Makes the wake-up pipe and installs the handlers (the stop signals, resize, suspend and
// continue, and a way out for every signal whose default ends the program); registers the way
// out at exit(). A stop signal interrupts a blocking write unless restartable.
void install_signal_handlers(bool restartable_stops);
// Puts back the handlers found and closes the wake-up pipe.
void remove_signal_handlers();
// Sets what the ways out send to give the terminal back its look (cut to what fits).
void set_restore_sequence(std::string_view bytes);
// Empties the wake-up pipe.
void drain_wake_pipe();

// Sets the terminal's settings, retrying when a signal interrupts. Async-signal-safe.
void set_terminal(const termios& t);
// Enters raw mode (the settings in signal_shared.raw).
void enter_raw_mode();
// Writes data, retrying interrupted and partial writes; gives up when the terminal takes nothing
// for wait_ms. Async-signal-safe.
void write_for_handler(const char* data, size_t size, int wait_ms);
