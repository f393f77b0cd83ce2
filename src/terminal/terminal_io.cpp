// Raw mode, the terminal's own output descriptor, the clock, and the timer that cuts a blocking
// write short.
#include "terminal/terminal_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace {

constexpr int64_t ns_per_s = 1'000'000'000;

void on_alarm(int) {}

}  // namespace

timespec timespec_of(int64_t ns) {
  ns = std::max<int64_t>(0, ns);
  return timespec{static_cast<time_t>(ns / ns_per_s), static_cast<long>(ns % ns_per_s)};
}

WriteTimer::WriteTimer(int64_t ns) {
  struct sigaction sa {};
  sa.sa_handler = on_alarm;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGALRM, &sa, &previous_);
  const timespec t = timespec_of(std::max<int64_t>(ns, 1000));
  itimerval timer{};
  timer.it_value.tv_sec = t.tv_sec;
  timer.it_value.tv_usec = static_cast<suseconds_t>(t.tv_nsec / 1000);
  setitimer(ITIMER_REAL, &timer, nullptr);
}

WriteTimer::~WriteTimer() {
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous_, nullptr);
}

termios raw_settings(const termios& saved) {
  termios raw = saved;
  auto clear = [](tcflag_t& flags, tcflag_t bits) { flags &= ~bits; };
  clear(raw.c_iflag, BRKINT);  // a break would send SIGINT instead of being ignored
  clear(raw.c_iflag, ICRNL);   // Enter arrives as the 13 it sends, not turned into 10
  clear(raw.c_iflag, INPCK);   // no parity checking on a terminal
  clear(raw.c_iflag, ISTRIP);  // keep the eighth bit: UTF-8 keys
  clear(raw.c_iflag, IXON);    // Ctrl+S and Ctrl+Q are keys, not flow control
  clear(raw.c_iflag, IXOFF);   // and we send no flow control of our own
  clear(raw.c_oflag, OPOST);   // frames go out byte for byte, no newline translation
  raw.c_cflag |= CS8;          // eight-bit characters
  clear(raw.c_lflag, ECHO);    // keys are not shown where they were typed
  clear(raw.c_lflag, ICANON);  // keys come at once, not a line at a time
  clear(raw.c_lflag, IEXTEN);  // Ctrl+V and Ctrl+O are keys too
  clear(raw.c_lflag, ISIG);    // Ctrl+C, Ctrl+Z and Ctrl+\ are ordinary ignored keys
  raw.c_cc[VMIN] = 1;          // a read returns as soon as one byte is there
  raw.c_cc[VTIME] = 0;         // and never times out: ppoll does the waiting
  return raw;
}

int open_output() {
  const int fd = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && isatty(fd)) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * ns_per_s + ts.tv_nsec;
}
