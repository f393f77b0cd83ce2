#include "console/terminal.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "console/terminal_io.h"
#include "console/terminal_signals.h"
#include "console/wall_clock.h"
#include "runtime/stop.h"

TerminalMachine::TerminalMachine() : caps_(terminal_capabilities()) {
  const int own_output = open_output();
  blocking_output_ = own_output < 0;
  signal_shared.out = blocking_output_ ? STDOUT_FILENO : own_output;

  // The settings are saved once, before anything changes them.
  have_terminal_ = tcgetattr(STDIN_FILENO, &signal_shared.saved) == 0;
  signal_shared.raw = raw_settings(signal_shared.saved);
  // A write that blocks is cut short by a stop signal, so that the stop is not held by it.
  install_signal_handlers(!blocking_output_);
  if (have_terminal_) {
    signal_shared.want_raw = 1;
    enter_raw_mode();
  }
}

TerminalMachine::~TerminalMachine() {
  restore();
  remove_signal_handlers();
  if (signal_shared.out != STDOUT_FILENO) close(std::exchange(signal_shared.out, STDOUT_FILENO));
}

void TerminalMachine::restore() {
  if (restored_) return;
  restored_ = true;
  signal_shared.want_raw = 0;
  if (!signal_shared.raw_active) return;  // the SIGTSTP handler already put it back
  signal_shared.raw_active = 0;
  if (output_stalled_)
    write_for_handler(restore_sequence.data(), restore_sequence.size(), 0);  // if it fits
  else
    send(std::string(restore_sequence));
  // A terminal that has stopped reading never drains: then the settings go back at once.
  const int when = output_stalled_ || signal_shared.stop_signal ? TCSANOW : TCSADRAIN;
  while (tcsetattr(STDIN_FILENO, when, &signal_shared.saved) < 0 && errno == EINTR) {
  }
}

void TerminalMachine::take_signals() {
  if (signal_shared.continued) {
    signal_shared.continued = 0;
    if (signal_shared.want_raw && !restored_) enter_raw_mode();
    shown_ = ShownScreen{};
    caps_.size = query_size();
  }
  if (signal_shared.resized) {
    signal_shared.resized = 0;
    shown_ = ShownScreen{};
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
  std::string bytes = write_frame(shown_, frame, caps_.tier, blink_on, caps_.size, caps_.utf8);
  if (bytes.empty()) return false;
  if (restored_) {
    // Drawn after the terminal was given back: give it back again.
    bytes += restore_sequence;
    shown_.sgr = SgrState{};
    shown_.shape_set = false;
    shown_.cursor_visible = true;
  }
  return send(bytes);
}

int64_t TerminalMachine::now_ns() { return monotonic_ns(); }

TimeOfDay TerminalMachine::time_of_day() { return local_time_of_day(); }
