#include "terminal/terminal_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <new>
#include <string>

#include "terminal/cursor_shape.h"
#include "terminal/terminal_signals.h"

namespace {

// What the quiz leaves for its guard, in memory the two share; only the quiz writes it.
struct GuardPage {
  volatile sig_atomic_t restore_size = 0;
  char restore[64] = {};
};

GuardPage* page = nullptr;       // in both processes
pid_t guard_pid = 0;             // in the quiz: its guard
volatile sig_atomic_t lost = 0;  // in the quiz: the guard has died

// How long the guard waits for a terminal that has stopped reading.
constexpr int give_back_wait_ms = 100;

// The kernel's set of 64 signals, by number: the C library's own calls refuse 32 and 33, which
// the guard takes and passes on like the others.
using KernelSignals = uint64_t;
static_assert(NSIG - 1 == 64, "a set of 64 signals");
constexpr KernelSignals every_signal = ~KernelSignals{0};
constexpr KernelSignals only(int signo) { return KernelSignals{1} << (signo - 1); }

void set_mask(int how, KernelSignals set) {
  syscall(SYS_rt_sigprocmask, how, &set, nullptr, sizeof set);
}

// The signals sent to the guard that are the quiz's to take.
bool passed_on(int signo) {
  switch (signo) {
    case SIGCHLD:   // news of the quiz, for the guard
    case SIGCONT:   // the guard goes on with a stopped quiz
    case SIGWINCH:  // the terminal tells both
    case SIGURG:
      return false;
    default:
      return true;
  }
}

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// Gives the terminal back as found: restore (the look) after CAN, which ends a sequence cut
// short; after an end the cursor goes below the screen and the keys meant for the quiz are
// dropped. Async-signal-safe.
void give_back_as_found(const termios& saved, const char* restore, size_t size, bool ended) {
  constexpr std::string_view cancel = "\x18", below = "\x1b[25;1H\r\n";
  char bytes[sizeof GuardPage::restore + 16] = {};
  size_t n = cancel.copy(bytes, cancel.size());
  n += std::string_view(restore, size).copy(bytes + n, sizeof bytes - n);
  if (ended) n += below.copy(bytes + n, sizeof bytes - n);
  write_for_handler(bytes, n, give_back_wait_ms);
  set_terminal(saved);
  if (ended) tcflush(STDIN_FILENO, TCIFLUSH);
}

// The guard gives the terminal back if the quiz left it changed: the quiz sends its restore
// before it puts the settings back, so settings as saved mean that it gave back everything
// itself. Only while the guard's process group has the terminal, and before the shell reads.
void give_back(const termios& saved, bool ended) {
  const pid_t holder = tcgetpgrp(STDIN_FILENO);  // none: not the controlling terminal
  if (holder >= 0 && holder != getpgrp()) return;
  termios now{};
  if (tcgetattr(STDIN_FILENO, &now) == 0 && same_settings(now, saved)) return;
  const auto told = static_cast<size_t>(page ? page->restore_size : 0);
  const std::string plain = restore_sequence_with("");
  if (told > 0)
    give_back_as_found(saved, page->restore, told, ended);
  else
    give_back_as_found(saved, plain.data(), plain.size(), ended);
}

// Ends the guard as the quiz ended: with its exit code, or by its signal.
[[noreturn]] void end_as(int status) {
  if (WIFSIGNALED(status)) {
    const int signo = WTERMSIG(status);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // the quiz's own core, if any, is the one worth keeping
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(signo, &dfl, nullptr);  // refused for 32 and 33, which are at their default
    kill(getpid(), signo);
    set_mask(SIG_UNBLOCK, only(signo));
    _exit(128 + signo);  // not reached
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// Stops the guard as the quiz stopped, so that the shell sees the stop.
void stop_as(int signo) {
  if (signo != SIGSTOP) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(signo, &dfl, nullptr);
  }
  kill(getpid(), signo);
  set_mask(SIG_UNBLOCK, only(signo));  // the stop happens here
  set_mask(SIG_BLOCK, only(signo));
}

// True when the shell runs the guard as a job of its own, in a process group of its own: then it
// sees the guard stop, and a stop of the quiz shows as one. Without job control a stopped guard
// would only keep the shell waiting.
bool shell_sees_stops() { return getpgrp() != getpgid(getppid()); }

// Takes the news of the quiz: ends the guard once the quiz has ended. stopped_by: the signal
// that stopped the quiz, 0 once it goes on.
void take_news(pid_t quiz, const termios& saved, int& stopped_by) {
  while (true) {
    int status = 0;
    const pid_t r = waitpid(quiz, &status, WNOHANG | WUNTRACED | WCONTINUED);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) _exit(1);  // nothing to wait for: cannot happen, as the guard has one child
    if (r == 0) return;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      give_back(saved, true);
      end_as(status);
    }
    if (WIFSTOPPED(status)) {
      stopped_by = WSTOPSIG(status);
      give_back(saved, false);
    } else {
      stopped_by = 0;
    }
  }
}

// The guard's life: it sleeps in a read of its signals, one at a time.
[[noreturn]] void guard(pid_t quiz, const termios& saved, int signals) {
  int stopped_by = 0;
  take_news(quiz, saved, stopped_by);  // an end before the signals were taken
  while (true) {
    signalfd_siginfo info{};
    const ssize_t n = read(signals, &info, sizeof info);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof info)) break;
    const auto signo = static_cast<int>(info.ssi_signo);
    if (signo != SIGCHLD && signo != SIGCONT) {
      if (passed_on(signo)) kill(quiz, signo);
      continue;
    }
    take_news(quiz, saved, stopped_by);
    bool go_on = signo == SIGCONT;  // the guard was continued: so is a stopped quiz
    if (stopped_by && signo == SIGCHLD && shell_sees_stops()) {
      stop_as(stopped_by);
      take_news(quiz, saved, stopped_by);
      go_on = true;
    }
    if (stopped_by && go_on) kill(quiz, SIGCONT);
  }
  // The signals cannot be read: wait for the end alone.
  int status = 0;
  while (waitpid(quiz, &status, 0) < 0 && errno == EINTR) {
  }
  give_back(saved, true);
  end_as(status);
}

}  // namespace

void start_guard() {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  void* shared =
      mmap(nullptr, sizeof(GuardPage), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return;
  page = new (shared) GuardPage;
  // Children are reaped by the guard, whatever its parent left for SIGCHLD.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGCHLD, &dfl, nullptr);
  const pid_t parent = getpid();
  const pid_t quiz = fork();
  if (quiz < 0) {
    munmap(shared, sizeof(GuardPage));
    page = nullptr;
    return;
  }
  if (quiz == 0) {
    guard_pid = parent;
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (getppid() != parent) raise(SIGHUP);  // the guard died before it could be watched
    return;
  }
  set_mask(SIG_BLOCK, every_signal);
  const int signals =
      static_cast<int>(syscall(SYS_signalfd4, -1, &every_signal, sizeof every_signal, SFD_CLOEXEC));
  if (signals < 0) set_mask(SIG_UNBLOCK, every_signal);
  guard(quiz, saved, signals);
}

void tell_guard(std::string_view restore) {
  if (!page) return;
  const size_t n = std::min(restore.size(), sizeof page->restore);
  page->restore_size = 0;  // the guard meanwhile sends the plain restore rather than a mix
  std::copy_n(restore.data(), n, page->restore);
  page->restore_size = static_cast<sig_atomic_t>(n);
}

bool guard_lost() { return lost != 0; }

void take_guard_loss() {
  if (lost || guard_pid <= 0 || getppid() == guard_pid) return;
  lost = 1;
  signal_shared.want_raw = 0;
  if (!signal_shared.raw_active) return;
  signal_shared.raw_active = 0;
  // With SIGTTOU held the settings go back even if the shell has taken the terminal already.
  sigset_t hold, old;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  sigprocmask(SIG_BLOCK, &hold, &old);
  give_back_as_found(signal_shared.saved, signal_shared.restore,
                     static_cast<size_t>(signal_shared.restore_size), true);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void continue_guard() {
  if (guard_pid > 0 && getppid() == guard_pid) kill(guard_pid, SIGCONT);
}
