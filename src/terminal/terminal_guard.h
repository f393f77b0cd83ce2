#pragma once
// The guard: the process that outlives the quiz on its terminal, so that the terminal is given
// back from deaths no handler sees (SIGKILL, the C library's own signals 32 and 33, a crash
// where no handler can run). It is the parent: the shell waits on it, and it ends only after
// the terminal is back.
#include <string_view>

// Splits the program in two. The parent, the guard, never returns: it holds the terminal's
// settings as found, passes every signal sent to it on to the quiz, stops when the quiz stops
// (where the shell runs it as a job), goes on with it, and ends as the quiz ended, after giving the
// terminal back (settings, cursor shown with its shape, attributes, the cursor below the screen) if
// the quiz did not. The child, the quiz, returns, and is sent SIGHUP when the guard dies
// (take_guard_loss). Without a new process the quiz runs alone.
void start_guard();
// What gives the terminal back its look, for the guard to send. Async-signal-safe.
void tell_guard(std::string_view restore);
// In the quiz, on SIGHUP: when it comes from the guard's death, the shell has been told and
// takes the terminal back: it is given back at once, as the guard would, and nothing more is
// drawn (guard_lost). Async-signal-safe.
void take_guard_loss();
// True once the guard has died.
bool guard_lost();
// The quiz goes on after a stop, whoever continued it: so does its guard. Async-signal-safe.
void continue_guard();
