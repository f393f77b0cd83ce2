#pragma once
// Raw mode and the terminal's descriptors.
#include <termios.h>

#include <cstdint>

// The raw-mode settings made from the saved ones.
termios raw_settings(const termios& saved);
// A descriptor of its own on the terminal of standard output, non-blocking, so that a terminal
// that stops reading cannot hold a write; -1 when the terminal cannot be opened again (after su,
// for one). Setting O_NONBLOCK on standard output would change it for the shell too.
int open_output();
// Monotonic nanoseconds.
int64_t monotonic_ns();
