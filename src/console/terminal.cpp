#include "console/terminal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "console/terminal_io.h"
#include "console/terminal_signals.h"
#include "console/wall_clock.h"
#include "runtime/stop.h"

namespace {

// Forgets what the terminal shows: the next frame paints everything. A function of its own, so
// that the large temporary lives only when it is needed (a sanitizer prepares the stack for it
// at every call of the function that holds it).
void forget_shown(ShownScreen& shown) { shown = ShownScreen{}; }

}  // namespace

TerminalMachine::TerminalMachine() : caps_(terminal_capabilities()) {
  const int own_output = open_output();
  blocking_output_ = own_output < 0;
  signal_shared.out = blocking_output_ ? STDOUT_FILENO : own_output;

  // The settings are saved once, before anything changes them.
  have_terminal_ = tcgetattr(STDIN_FILENO, &signal_shared.saved) == 0;
  signal_shared.raw = raw_settings(signal_shared.saved);
  // A write that blocks is cut short by a stop signal, so that the stop is not held by it.
  install_signal_handlers(!blocking_output_);
  if (const char* term = std::getenv("TERM"))
    terminfo_shape_reset_ = terminfo_cursor_reset(term, STDOUT_FILENO);
  set_restore_sequence(restore_sequence());
  if (have_terminal_) {
    signal_shared.want_raw = 1;
    enter_raw_mode();
    // Asked in raw mode, so that the answer is not echoed.
    if (may_ask_cursor_shape()) shape_asked_ = send(std::string(cursor_shape_query));
  }
}

TerminalMachine::~TerminalMachine() {
  restore();
  remove_signal_handlers();
  if (signal_shared.out != STDOUT_FILENO) close(std::exchange(signal_shared.out, STDOUT_FILENO));
}

std::string TerminalMachine::restore_sequence() const {
  return restore_sequence_with(cursor_shape_reset(shape_reply_.shape(), terminfo_shape_reset_));
}

void TerminalMachine::watch_for_shape(std::string_view bytes) {
  if (!shape_asked_ || shape_reply_.answered()) return;
  shape_reply_.watch(bytes);
  if (shape_reply_.answered()) set_restore_sequence(restore_sequence());
}

void TerminalMachine::wait_for_shape() {
  // Nearly always answered long before: this is for a program ended at once. The bytes read
  // meanwhile are dropped: nobody reads keys any more.
  if (!shape_asked_ || shape_reply_.answered() || output_stalled_ || output_dead_) return;
  constexpr int64_t answer_wait_ns = int64_t{100} * 1'000'000;
  const int64_t deadline = monotonic_ns() + answer_wait_ns;
  while (!shape_reply_.answered() && !input_closed_ && monotonic_ns() < deadline) {
    char buffer[256];
    int64_t arrived_ms = 0;
    if (read_input(buffer, sizeof buffer, arrived_ms) == 0) wait(deadline, true);
  }
}

void TerminalMachine::restore() {
  if (restored_) return;
  restored_ = true;
  signal_shared.want_raw = 0;
  if (!signal_shared.raw_active) return;  // the SIGTSTP handler already put it back
  if (!signal_shared.stop_signal) wait_for_shape();
  signal_shared.raw_active = 0;
  const std::string look = restore_sequence();
  if (output_stalled_)
    write_for_handler(look.data(), look.size(), 0);  // if it fits
  else
    send(look);
  // A terminal that has stopped reading never drains: then the settings go back at once.
  const int when = output_stalled_ || signal_shared.stop_signal ? TCSANOW : TCSADRAIN;
  while (tcsetattr(STDIN_FILENO, when, &signal_shared.saved) < 0 && errno == EINTR) {
  }
}

void TerminalMachine::take_signals() {
  if (signal_shared.continued) {
    signal_shared.continued = 0;
    if (signal_shared.want_raw && !restored_) enter_raw_mode();
    forget_shown(shown_);
    caps_.size = query_size();
  }
  if (signal_shared.resized) {
    signal_shared.resized = 0;
    forget_shown(shown_);
    caps_.size = query_size();
  }
}

bool TerminalMachine::screen_kept() {
  take_signals();
  return shown_.valid;
}

void TerminalMachine::check_stop() {
  if (stop_thrown_) return;
  int signo = signal_shared.stop_signal;
  if (!signo && input_closed_) signo = SIGHUP;
  if (!signo) return;
  stop_thrown_ = true;
  if (stop_seen_ns_ == 0) stop_seen_ns_ = monotonic_ns();
  throw ProgramStop{128 + signo};
}

bool TerminalMachine::show(const Frame& frame, bool blink_on) {
  if (output_dead_ || !have_terminal_) return false;
  // With no way to put the cursor's shape back, the shape is left as the user had it.
  if (cursor_shape_reset(shape_reply_.shape(), terminfo_shape_reset_).empty())
    shown_.shape_set = true;
  std::string bytes = write_frame(shown_, frame, caps_.tier, blink_on, caps_.size, caps_.utf8);
  if (bytes.empty()) return false;
  if (restored_) {
    // Drawn after the terminal was given back: give it back again.
    bytes += restore_sequence();
    shown_.sgr = SgrState{};
    shown_.shape_set = false;
    shown_.cursor_visible = true;
  }
  return send(bytes);
}

int64_t TerminalMachine::now_ns() { return monotonic_ns(); }

TimeOfDay TerminalMachine::time_of_day() { return local_time_of_day(); }
