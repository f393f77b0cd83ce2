#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "terminal/terminal_guard.h"

SignalShared signal_shared;

namespace {

SignalShared& shared = signal_shared;

constexpr int stop_signals[] = {SIGTERM, SIGHUP, SIGINT};

// How long a way out from a signal handler waits for a terminal that has stopped reading.
constexpr int handler_wait_ms = 100;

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

// Puts the terminal back for the user if raw mode is on. Async-signal-safe.
void put_terminal_back() {
  if (!shared.raw_active) return;
  shared.raw_active = 0;
  write_for_handler(shared.restore, static_cast<size_t>(shared.restore_size), handler_wait_ms);
  if (shared.answer_due) tcflush(STDIN_FILENO, TCIFLUSH);
  set_terminal(shared.saved);
}

// Run by exit(): a way out that skips the destructor still gives the terminal back.
void put_terminal_back_at_exit() { put_terminal_back(); }

// Wakes the wait loop. Async-signal-safe.
void wake() {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(shared.wake_write, &byte, 1);
  errno = saved_errno;
}

void on_stop_signal(int signo) {
  if (!shared.stop_signal) shared.stop_signal = signo;
  if (signo == SIGHUP) take_guard_loss();
  wake();
}

void on_resize(int) {
  shared.resized = 1;
  wake();
}

void on_continue(int) {
  shared.continued = 1;
  continue_guard();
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

// Installs handler for signo unless the signal was set to be ignored or handled elsewhere: one
// call sets it and gives the handler found, which goes back in the rare case it was not the
// default. The caller blocks every signal meanwhile, so none meets the handler set in passing.
void install(int signo, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  struct sigaction previous {};
  if (sigaction(signo, &sa, &previous) < 0) return;
  if ((previous.sa_flags & SA_SIGINFO) || previous.sa_handler != SIG_DFL)
    sigaction(signo, &previous, nullptr);
  else
    installed[installed_count++] = {signo, previous};
}

}  // namespace

void write_for_handler(const char* data, size_t size, int wait_ms) {
  while (size > 0) {
    // A descriptor that blocks is written only when the terminal has room, so that a terminal
    // that stopped reading cannot hold the way out.
    pollfd out{shared.out, POLLOUT, 0};
    const int r = poll(&out, 1, wait_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    const ssize_t n = write(shared.out, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return;
  }
}

void set_terminal(const termios& t) {
  while (tcsetattr(STDIN_FILENO, TCSANOW, &t) < 0 && errno == EINTR) {
  }
}

void enter_raw_mode() {
  set_terminal(shared.raw);
  shared.raw_active = 1;
}

void set_restore_sequence(std::string_view bytes) {
  const size_t n = std::min(bytes.size(), sizeof shared.restore);
  shared.restore_size = 0;  // a handler meanwhile sends nothing rather than a mix
  std::copy_n(bytes.data(), n, shared.restore);
  shared.restore_size = static_cast<sig_atomic_t>(n);
  tell_guard(bytes);
}

void drain_wake_pipe() {
  char buf[64];
  while (read(shared.wake_read, buf, sizeof buf) > 0) {
  }
}

void install_signal_handlers(bool restartable_stops) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0)
    shared.wake_read = fds[0], shared.wake_write = fds[1];
  shared.stop_signal = 0;
  shared.resized = 0;
  shared.continued = 0;
  sigset_t all, before;
  sigfillset(&all);
  const bool blocked = sigprocmask(SIG_BLOCK, &all, &before) == 0;
  for (int s : stop_signals) install(s, on_stop_signal, restartable_stops ? SA_RESTART : 0);
  install(SIGWINCH, on_resize, SA_RESTART);
  install(SIGCONT, on_continue, SA_RESTART);
  install(SIGTSTP, on_suspend, SA_RESTART);
  // Every other signal that would end the program on the spot puts the terminal back first.
  // SIGKILL cannot be caught; the C library keeps two numbers below SIGRTMIN for itself.
  for (int s = 1; s <= SIGRTMAX; ++s)
    if (ends_by_default(s) && s != SIGKILL &&
        !std::count(std::begin(stop_signals), std::end(stop_signals), s))
      install(s, on_fatal_signal, SA_RESETHAND);
  if (blocked) sigprocmask(SIG_SETMASK, &before, nullptr);  // what came meanwhile arrives now
  static const bool at_exit_registered = std::atexit(put_terminal_back_at_exit) == 0;
  (void)at_exit_registered;
}

void remove_signal_handlers() {
  while (installed_count > 0) {
    const InstalledHandler& h = installed[--installed_count];
    sigaction(h.signo, &h.previous, nullptr);
  }
  if (shared.wake_read >= 0) close(shared.wake_read);
  if (shared.wake_write >= 0) close(shared.wake_write);
  shared.wake_read = shared.wake_write = -1;
}
