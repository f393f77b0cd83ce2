#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <utility>

#include "console/cp437.h"
#include "console/wall_clock.h"
#include "runtime/stop.h"

namespace {

// What the signal handlers share with the program: flags, the wake-up pipe and the settings to
// put back. Handlers only set flags, write the pipe, write fixed bytes and call tcsetattr.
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
};
SignalShared shared;

constexpr int stop_signals[] = {SIGTERM, SIGHUP, SIGINT};

// True when the default action of signo ends the process (Linux's Term and Core actions): every
// signal but those whose default is to be ignored, to stop or to continue.
bool ends_by_default(int signo) {
  switch (signo) {
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:  // ignored
    case SIGCONT:   // continues
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:  // stops
      return false;
    default:
      return true;
  }
}

struct InstalledHandler {
  int signo;
  struct sigaction previous;
};
InstalledHandler installed[NSIG];
size_t installed_count = 0;

static_assert(sizeof(total_screen_t) == 4000, "the screen is compared as bytes");

constexpr int64_t ns_per_ms = 1'000'000;
constexpr int64_t forever = INT64_MAX;
// How long a terminal that has stopped reading may hold the exit screen after a stop signal.
constexpr int64_t stop_grace_ns = 500 * ns_per_ms;
// How long a way out from a signal handler waits for a terminal that has stopped reading.
constexpr int handler_wait_ms = 100;

// Writes data, retrying interrupted and partial writes; gives up when the terminal takes nothing
// for wait_ms. Async-signal-safe.
void write_for_handler(const char* data, size_t size, int wait_ms) {
  while (size > 0) {
    const ssize_t n = write(shared.out, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{shared.out, POLLOUT, 0};
      const int r = poll(&out, 1, wait_ms);
      if (r < 0 && errno == EINTR) continue;
      if (r > 0) continue;
    }
    return;
  }
}

// Sets the terminal's settings, retrying when a signal interrupts. Async-signal-safe.
void set_terminal(const termios& t) {
  while (tcsetattr(STDIN_FILENO, TCSANOW, &t) < 0 && errno == EINTR) {
  }
}

// Puts the terminal back for the user if raw mode is on. Async-signal-safe.
void put_terminal_back() {
  if (!shared.raw_active) return;
  shared.raw_active = 0;
  write_for_handler(restore_sequence.data(), restore_sequence.size(), handler_wait_ms);
  set_terminal(shared.saved);
}

// Run by exit(): a way out that skips the destructor still gives the terminal back.
void put_terminal_back_at_exit() { put_terminal_back(); }

void enter_raw_mode() {
  set_terminal(shared.raw);
  shared.raw_active = 1;
}

// Wakes the wait loop. Async-signal-safe.
void wake() {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(shared.wake_write, &byte, 1);
  errno = saved_errno;
}

void on_stop_signal(int signo) {
  if (!shared.stop_signal) shared.stop_signal = signo;
  wake();
}

void on_resize(int) {
  shared.resized = 1;
  wake();
}

void on_continue(int) {
  shared.continued = 1;
  wake();
}

void on_suspend(int);

// The handler of SIGTSTP as installed.
struct sigaction suspend_action() {
  struct sigaction sa {};
  sa.sa_handler = on_suspend;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return sa;
}

// SIGTSTP from outside: the terminal is put back, the program stops, and on SIGCONT the wait
// loop enters raw mode again and repaints.
void on_suspend(int) {
  const int saved_errno = errno;
  put_terminal_back();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, nullptr);
  raise(SIGTSTP);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);  // the stop happens here
  const struct sigaction again = suspend_action();
  sigaction(SIGTSTP, &again, nullptr);
  shared.continued = 1;
  wake();
  errno = saved_errno;
}

// A crash or a signal that ends the program at once: the terminal is put back, then the signal
// takes its default action (the handler was reset on entry).
void on_fatal_signal(int signo) {
  put_terminal_back();
  raise(signo);
}

// Installs handler for signo unless the signal was set to be ignored or handled elsewhere.
void install(int signo, void (*handler)(int), int flags) {
  struct sigaction previous {};
  if (sigaction(signo, nullptr, &previous) < 0) return;
  if ((previous.sa_flags & SA_SIGINFO) || previous.sa_handler != SIG_DFL) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  if (sigaction(signo, &sa, nullptr) == 0) installed[installed_count++] = {signo, previous};
}

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t monotonic_ms() { return monotonic_ns() / ns_per_ms; }

// The terminal's size, or 80 x 25 when it cannot tell.
TerminalSize query_size() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
    return TerminalSize{ws.ws_col, ws.ws_row};
  return TerminalSize{};
}

// A descriptor of its own on the terminal of standard output, non-blocking, so that a terminal
// that stops reading cannot hold a write; standard output itself when the terminal cannot be
// opened again. Setting O_NONBLOCK on standard output would change it for the shell too.
int open_output() {
  const int fd = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && isatty(fd)) return fd;
  if (fd >= 0) close(fd);
  return STDOUT_FILENO;
}

// Empties the wake-up pipe.
void drain_wake_pipe() {
  char buf[64];
  while (read(shared.wake_read, buf, sizeof buf) > 0) {
  }
}

}  // namespace

bool TerminalPlatform::usable(std::string& reason) {
  const std::string message = "Zarnip has to be run in a terminal of at least 80 x 25 characters.";
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    reason = message;
    return false;
  }
  winsize ws{};
  int columns = 0, rows = 0;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) columns = ws.ws_col, rows = ws.ws_row;
  if (columns == 0 && rows == 0) {
    // A terminal that does not know its size (a serial line): trust COLUMNS and LINES.
    if (const char* c = std::getenv("COLUMNS")) columns = std::atoi(c);
    if (const char* l = std::getenv("LINES")) rows = std::atoi(l);
  }
  if (columns < screen_columns || rows < screen_rows) {
    reason = message;
    return false;
  }
  return true;
}

TerminalPlatform::TerminalPlatform(std::string argv0) : tier_(ColourTier::basic16) {
  char* real = realpath("/proc/self/exe", nullptr);
  exe_path_ = real ? std::string(real) : std::move(argv0);
  std::free(real);
  tier_ = choose_colour_tier(read_terminal_environment());
  utf8_ = locale_is_utf8();
  size_ = query_size();
  waiting_.now_ns = [this] {
    throw_if_stopping();
    return monotonic_ns();
  };
  waiting_.sleep_until = [this](int64_t deadline_ns, bool for_key) {
    return sleep_until(deadline_ns, for_key);
  };
  waiting_.key_now = [this] {
    read_input();
    throw_if_stopping();
    return decoder_.has_key();
  };

  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0)
    shared.wake_read = fds[0], shared.wake_write = fds[1];
  shared.out = open_output();

  // The settings are saved once, before anything changes them.
  have_terminal_ = tcgetattr(STDIN_FILENO, &shared.saved) == 0;
  shared.raw = shared.saved;
  auto clear = [](tcflag_t& flags, tcflag_t bits) { flags &= ~bits; };
  clear(shared.raw.c_iflag, BRKINT);  // a break would send SIGINT instead of being ignored
  clear(shared.raw.c_iflag, ICRNL);   // Enter arrives as the 13 it sends, not turned into 10
  clear(shared.raw.c_iflag, INPCK);   // no parity checking on a terminal
  clear(shared.raw.c_iflag, ISTRIP);  // keep the eighth bit: UTF-8 keys
  clear(shared.raw.c_iflag, IXON);    // Ctrl+S and Ctrl+Q are keys, not flow control
  clear(shared.raw.c_iflag, IXOFF);   // and we send no flow control of our own
  clear(shared.raw.c_oflag, OPOST);   // frames go out byte for byte, no newline translation
  shared.raw.c_cflag |= CS8;          // eight-bit characters
  clear(shared.raw.c_lflag, ECHO);    // keys are not shown where they were typed
  clear(shared.raw.c_lflag, ICANON);  // keys come at once, not a line at a time
  clear(shared.raw.c_lflag, IEXTEN);  // Ctrl+V and Ctrl+O are keys too
  clear(shared.raw.c_lflag, ISIG);    // Ctrl+C, Ctrl+Z and Ctrl+\ are ordinary ignored keys
  shared.raw.c_cc[VMIN] = 1;          // a read returns as soon as one byte is there
  shared.raw.c_cc[VTIME] = 0;         // and never times out: ppoll does the waiting

  shared.stop_signal = 0;
  shared.resized = 0;
  shared.continued = 0;
  for (int s : stop_signals) install(s, on_stop_signal, SA_RESTART);
  install(SIGWINCH, on_resize, SA_RESTART);
  install(SIGCONT, on_continue, SA_RESTART);
  install(SIGTSTP, on_suspend, SA_RESTART);
  // Every other signal that would end the program on the spot puts the terminal back first.
  // SIGKILL cannot be caught; the C library keeps two numbers below SIGRTMIN for itself.
  for (int s = 1; s <= SIGRTMAX; ++s)
    if (ends_by_default(s) && s != SIGKILL &&
        !std::count(std::begin(stop_signals), std::end(stop_signals), s))
      install(s, on_fatal_signal, SA_RESETHAND);

  static const bool at_exit_registered = std::atexit(put_terminal_back_at_exit) == 0;
  (void)at_exit_registered;
  if (have_terminal_) {
    shared.want_raw = 1;
    enter_raw_mode();
  }
}

TerminalPlatform::~TerminalPlatform() {
  restore();
  while (installed_count > 0) {
    const InstalledHandler& h = installed[--installed_count];
    sigaction(h.signo, &h.previous, nullptr);
  }
  if (shared.wake_read >= 0) close(shared.wake_read);
  if (shared.wake_write >= 0) close(shared.wake_write);
  shared.wake_read = shared.wake_write = -1;
  if (shared.out != STDOUT_FILENO) close(std::exchange(shared.out, STDOUT_FILENO));
}

void TerminalPlatform::restore() {
  if (restored_) return;
  restored_ = true;
  shared.want_raw = 0;
  if (!shared.raw_active) return;  // the SIGTSTP handler already put it back
  shared.raw_active = 0;
  if (output_stalled_)
    write_for_handler(restore_sequence.data(), restore_sequence.size(), 0);  // if it fits
  else
    send(std::string(restore_sequence));
  // A terminal that has stopped reading never drains: then the settings go back at once.
  const int when = output_stalled_ || shared.stop_signal ? TCSANOW : TCSADRAIN;
  while (tcsetattr(STDIN_FILENO, when, &shared.saved) < 0 && errno == EINTR) {
  }
}

void TerminalPlatform::send(const std::string& bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0 && !output_dead_ && !output_stalled_) {
    const ssize_t n = write(shared.out, data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_writable()) break;
    } else if (!(n < 0 && errno == EINTR)) {
      output_dead_ = true;  // the terminal hung up: stop as if it had said so
      input_closed_ = true;
    }
  }
  if (left > 0) shown_ = ShownScreen{};  // part of a frame is missing: paint it whole next time
  schedule_.sent_since_wait = true;
}

bool TerminalPlatform::wait_writable() {
  while (true) {
    int64_t deadline = forever;
    if (shared.stop_signal) {
      if (!stop_thrown_) return false;  // the frame can wait: the stop goes first
      const int64_t now = monotonic_ns();
      if (stop_seen_ns_ == 0) stop_seen_ns_ = now;
      deadline = stop_seen_ns_ + stop_grace_ns;
      if (now >= deadline) {
        output_stalled_ = true;  // the terminal has stopped reading: the rest is lost
        return false;
      }
    }
    pollfd fds[2] = {{shared.out, POLLOUT, 0}, {shared.wake_read, POLLIN, 0}};
    timespec timeout{};
    if (deadline != forever) {
      const int64_t left = deadline - monotonic_ns();
      timeout.tv_sec = static_cast<time_t>(std::max<int64_t>(0, left) / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(std::max<int64_t>(0, left) % 1'000'000'000);
    }
    const int ready = ppoll(fds, 2, deadline == forever ? nullptr : &timeout, nullptr);
    if (ready > 0 && (fds[1].revents & POLLIN)) drain_wake_pipe();
    if (ready > 0 && fds[0].revents) return true;  // room again, or an error the write will see
  }
}

void TerminalPlatform::take_signals() {
  if (shared.continued) {
    shared.continued = 0;
    if (shared.want_raw && !restored_) enter_raw_mode();
    shown_ = ShownScreen{};
    size_ = query_size();
  }
  if (shared.resized) {
    shared.resized = 0;
    shown_ = ShownScreen{};
    size_ = query_size();
  }
}

void TerminalPlatform::throw_if_stopping() {
  if (stop_thrown_) return;
  int signo = shared.stop_signal;
  if (!signo && input_closed_) signo = SIGHUP;
  if (!signo) return;
  stop_thrown_ = true;
  if (stop_seen_ns_ == 0) stop_seen_ns_ = monotonic_ns();
  throw ProgramStop{128 + signo};
}

void TerminalPlatform::read_input() {
  while (!input_closed_) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int r = poll(&in, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    if (in.revents & POLLIN) {
      char buf[4096];
      const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0) {
        decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), monotonic_ms());
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // another reader took it
    }
    // End of input or an error: raw mode has no end-of-file key, so the terminal is gone.
    input_closed_ = true;
  }
  decoder_.tick(monotonic_ms());
}

void TerminalPlatform::present_last() {
  take_signals();
  if (output_dead_ || !have_terminal_) return;
  const bool blink_on = blink_shows_foreground(monotonic_ms());
  if (!frame_due(frame_, shown_, blink_on)) return;
  std::string bytes =
      write_frame(shown_, frame_to_send(frame_, blink_on), tier_, blink_on, size_, utf8_);
  if (bytes.empty()) return;
  if (restored_) {
    // Drawn after the terminal was given back (the runtime error line): give it back again.
    bytes += restore_sequence;
    shown_.sgr = SgrState{};
    shown_.shape_set = false;
    shown_.cursor_visible = true;
  }
  send(bytes);
}

void TerminalPlatform::present(const Frame& frame) {
  // Called at every Delay(1) and KeyPressed: an unchanged frame costs one comparison.
  keep_new_frame(frame_, schedule_, waiting_, frame);
  present_last();
}

bool TerminalPlatform::sleep_until(int64_t deadline_ns, bool for_key) {
  // A delay looks at the input only when ppoll says some arrived: the millisecond steps of the
  // animations then cost one system call each.
  bool input_waiting = for_key;
  while (true) {
    present_last();  // repaints after a resize or a stop; moves the blink on
    throw_if_stopping();
    if (input_waiting)
      read_input();
    else
      decoder_.tick(monotonic_ms());
    throw_if_stopping();
    if (for_key && decoder_.has_key()) return true;
    const int64_t now = monotonic_ns();
    if (now >= deadline_ns) return decoder_.has_key();
    if (for_key && stop_thrown_ && input_closed_ && deadline_ns == forever) return false;
    int64_t wake_at = deadline_ns;
    if (const auto d = decoder_.deadline()) wake_at = std::min(wake_at, *d * ns_per_ms);
    if (frame_.blinking && frame_.have)
      wake_at = std::min(wake_at, next_blink_change(now / ns_per_ms) * ns_per_ms);
    pollfd fds[2] = {{input_closed_ ? -1 : STDIN_FILENO, POLLIN, 0}, {shared.wake_read, POLLIN, 0}};
    timespec timeout{};
    if (wake_at != forever) {
      const int64_t left = std::max<int64_t>(0, wake_at - now);
      timeout.tv_sec = static_cast<time_t>(left / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(left % 1'000'000'000);
    }
    // EINTR needs nothing: the loop looks at everything again.
    const int ready = ppoll(fds, 2, wake_at == forever ? nullptr : &timeout, nullptr);
    input_waiting = ready != 0;  // on an error or a signal, look again
    if (ready > 0 && (fds[1].revents & POLLIN)) drain_wake_pipe();
  }
}

bool TerminalPlatform::key_pressed() {
  throw_if_stopping();
  pay_delay();
  take_signals();
  if (!shown_.valid) present_last();
  if (!decoder_.has_key()) read_input();  // a paste's keys are taken without a poll each
  throw_if_stopping();
  return decoder_.has_key();
}

bool TerminalPlatform::wait_key(int64_t timeout_ms) {
  throw_if_stopping();
  pay_delay();
  const int64_t now = monotonic_ns();
  const int64_t deadline = timeout_ms >= (forever - now) / ns_per_ms
                               ? forever
                               : now + std::max<int64_t>(0, timeout_ms) * ns_per_ms;
  return sleep_until(deadline, true);
}

uint8_t TerminalPlatform::read_key() {
  throw_if_stopping();
  pay_delay();
  // Once the program is stopping, nobody is there to answer: Escape instead of waiting forever.
  if (!decoder_.has_key() && !stop_thrown_) sleep_until(forever, true);
  if (!decoder_.has_key()) read_input();
  return decoder_.has_key() ? decoder_.take() : 27;
}

void TerminalPlatform::delay(int ms) {
  throw_if_stopping();
  schedule_delay(schedule_, waiting_, ms);
}

bool TerminalPlatform::delay_or_key(int ms) {
  throw_if_stopping();
  return schedule_delay_or_key(schedule_, waiting_, ms);
}

bool TerminalPlatform::pay_delay() { return ::pay_delay(schedule_, waiting_); }

int64_t TerminalPlatform::now_ms() {
  pay_delay();
  return monotonic_ns() / ns_per_ms;
}

TimeOfDay TerminalPlatform::time_of_day() {
  pay_delay();
  return local_time_of_day();
}

bool TerminalPlatform::monochrome() { return tier_ == ColourTier::mono; }

std::string TerminalPlatform::executable_path() { return exe_path_; }
