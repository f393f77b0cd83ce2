#include "terminal/terminal_machine.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "console/wall_clock.h"
#include "runtime/stop.h"
#include "terminal/terminal_guard.h"
#include "terminal/terminal_io.h"
#include "terminal/terminal_signals.h"

namespace {

constexpr int64_t ns_per_ms = 1'000'000;
// How long a terminal that has stopped reading may hold the exit screen after a stop signal:
// what follows (the terminal given back, the end) fits in the rest of half a second.
constexpr int64_t stop_grace_ns = 450 * ns_per_ms;
// At the end, with the answers to the cursor-shape question still due: a terminal that has said
// nothing by answer_window_ns after the question is taken for one that never answers; one
// that has begun finishes within answer_rest_ns of each piece, answer_rest_most_ns in all.
constexpr int64_t answer_window_ns = 200 * ns_per_ms;
constexpr int64_t answer_rest_ns = 100 * ns_per_ms;
constexpr int64_t answer_rest_most_ns = 500 * ns_per_ms;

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
  set_restore_sequence(restore_sequence());
  if (have_terminal_) {
    signal_shared.want_raw = 1;
    enter_raw_mode();
    // Asked in raw mode, so that the answer is not echoed.
    if (may_ask_cursor_shape()) {
      shape_asked_ns_ = monotonic_ns();
      shape_asked_ = send(std::string(cursor_shape_query));
      signal_shared.answer_due = shape_asked_;
    }
  }
}

TerminalMachine::~TerminalMachine() {
  restore();
  remove_signal_handlers();
  if (signal_shared.out != STDOUT_FILENO) close(std::exchange(signal_shared.out, STDOUT_FILENO));
}

std::string TerminalMachine::restore_sequence() const {
  return restore_sequence_with(shape_reply_.shape().value_or(""));
}

void TerminalMachine::watch_for_shape(std::string_view bytes) {
  if (!shape_asked_ || shape_reply_.complete()) return;
  const bool had_shape = shape_reply_.shape().has_value();
  shape_reply_.watch(bytes);
  signal_shared.answer_due = !shape_reply_.complete();
  if (had_shape || !shape_reply_.shape()) return;
  set_restore_sequence(restore_sequence());
  // The shape can be put back now: the console's underline cursor from here on.
  shown_.shape_set = false;
  if (!restored_ && shown_.visibility_known && shown_.cursor_visible) {
    send(std::string(underline_cursor));
    shown_.shape_set = true;
  }
}

void TerminalMachine::wait_for_answers() {
  // Nearly always answered long before: this is for a program ended at once, or a terminal far
  // away. The bytes read meanwhile are dropped: nobody reads keys any more.
  if (!shape_asked_ || shape_reply_.complete() || output_stalled_ || output_dead_) return;
  int64_t deadline =
      shape_reply_.started() ? monotonic_ns() + answer_rest_ns : shape_asked_ns_ + answer_window_ns;
  const int64_t latest = monotonic_ns() + answer_rest_most_ns;
  while (!shape_reply_.complete() && !input_closed_ && monotonic_ns() < deadline) {
    char buffer[256];
    int64_t arrived_ms = 0;
    if (read_input(buffer, sizeof buffer, arrived_ms) > 0 && shape_reply_.started())
      deadline = std::min(latest, std::max(deadline, monotonic_ns() + answer_rest_ns));
    else
      wait(deadline, true);
  }
}

void TerminalMachine::restore() {
  if (restored_) return;
  restored_ = true;
  signal_shared.want_raw = 0;
  if (!signal_shared.raw_active) return;  // the SIGTSTP handler already put it back
  if (!signal_shared.stop_signal) wait_for_answers();
  signal_shared.raw_active = 0;
  const std::string look = restore_sequence();
  if (output_stalled_)
    write_for_handler(look.data(), look.size(), 0);  // if it fits
  else
    send(look);
  // An answer still due is not left for the shell: what came of it goes, with the settings.
  const bool flush = shape_asked_ && !shape_reply_.complete();
  // A terminal that has stopped reading never drains: then the settings go back at once.
  const bool at_once = output_stalled_ || signal_shared.stop_signal;
  if (flush && at_once) tcflush(STDIN_FILENO, TCIFLUSH);
  const int when = at_once ? TCSANOW : flush ? TCSAFLUSH : TCSADRAIN;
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
  // Unless the terminal said its cursor's shape, the shape is left as the user had it.
  if (!shape_reply_.shape()) shown_.shape_set = true;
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

ssize_t TerminalMachine::write_some(const char* data, size_t size) {
  if (guard_lost()) {  // the terminal is the shell's now: as if it had hung up
    errno = EIO;
    return -1;
  }
  const int out = signal_shared.out;
  if (!blocking_output_) return write(out, data, size);
  // Standard output blocks, and is the shell's too: it is not made non-blocking. It is written
  // only when the terminal has room; a stop signal cuts a write that waits for more room short,
  // and once the stop is under way the grace time does.
  pollfd room{out, POLLOUT, 0};
  if (poll(&room, 1, 0) == 0) {
    errno = EAGAIN;
    return -1;
  }
  if (!stop_thrown_) return write(out, data, size);
  const WriteTimer timer(stop_seen_ns_ + stop_grace_ns - monotonic_ns());
  return write(out, data, size);
}

bool TerminalMachine::send(const std::string& bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0 && !output_dead_ && !output_stalled_) {
    const ssize_t n = write_some(data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!wait_writable()) break;
    } else {
      output_dead_ = true;  // the terminal hung up: stop as if it had said so
      input_closed_ = true;
    }
  }
  if (left > 0) shown_ = ShownScreen{};  // part of a frame is missing: paint it whole next time
  return !bytes.empty();
}

bool TerminalMachine::wait_writable() {
  while (true) {
    int64_t deadline = forever_ns;
    if (signal_shared.stop_signal) {
      if (!stop_thrown_) return false;  // the frame can wait: the stop goes first
      const int64_t now = monotonic_ns();
      if (stop_seen_ns_ == 0) stop_seen_ns_ = now;
      deadline = stop_seen_ns_ + stop_grace_ns;
      if (now >= deadline) {
        output_stalled_ = true;  // the terminal has stopped reading: the rest is lost
        return false;
      }
    }
    pollfd fds[2] = {{signal_shared.out, POLLOUT, 0}, {signal_shared.wake_read, POLLIN, 0}};
    const timespec timeout = timespec_of(deadline - monotonic_ns());
    const int ready = ppoll(fds, 2, deadline == forever_ns ? nullptr : &timeout, nullptr);
    if (ready > 0 && (fds[1].revents & POLLIN)) drain_wake_pipe();
    if (ready > 0 && fds[0].revents) return true;  // room again, or an error the write will see
  }
}

size_t TerminalMachine::read_input(char* buffer, size_t capacity, int64_t& arrived_ms) {
  while (!input_closed_) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int r = poll(&in, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return 0;
    if (in.revents & POLLIN) {
      const ssize_t n = read(STDIN_FILENO, buffer, capacity);
      if (n > 0) {
        arrived_ms = monotonic_ns() / ns_per_ms;
        watch_for_shape(std::string_view(buffer, static_cast<size_t>(n)));
        return static_cast<size_t>(n);
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;  // another reader took it
    }
    // End of input or an error: raw mode has no end-of-file key, so the terminal is gone.
    input_closed_ = true;
  }
  return 0;
}

bool TerminalMachine::wait(int64_t deadline_ns, bool /*for_input*/) {
  // Input wakes every wait: its bytes are read with the time they came.
  pollfd fds[2] = {{input_closed_ ? -1 : STDIN_FILENO, POLLIN, 0},
                   {signal_shared.wake_read, POLLIN, 0}};
  const timespec timeout = timespec_of(deadline_ns - monotonic_ns());
  // EINTR needs nothing: the driver looks at everything again.
  const int ready = ppoll(fds, 2, deadline_ns == forever_ns ? nullptr : &timeout, nullptr);
  if (ready > 0 && (fds[1].revents & POLLIN)) drain_wake_pipe();
  return ready != 0;  // on an error or a signal, look again
}
