// Raw mode, and the terminal's output and input: frames written whole or dropped, key bytes
// read as they come, waits in ppoll.
#include "console/terminal_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "console/terminal.h"
#include "console/terminal_signals.h"

namespace {

constexpr int64_t ns_per_ms = 1'000'000;
constexpr int64_t ns_per_s = 1'000'000'000;
// How long a terminal that has stopped reading may hold the exit screen after a stop signal.
constexpr int64_t stop_grace_ns = 500 * ns_per_ms;

timespec timespec_of(int64_t ns) {
  ns = std::max<int64_t>(0, ns);
  return timespec{static_cast<time_t>(ns / ns_per_s), static_cast<long>(ns % ns_per_s)};
}

void on_alarm(int) {}

// Cuts a blocking write short after ns: SIGALRM, caught without SA_RESTART, for as long as it
// lives; the handler found is put back after.
class WriteTimer {
 public:
  explicit WriteTimer(int64_t ns) {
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
  ~WriteTimer() {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous_, nullptr);
  }
  WriteTimer(const WriteTimer&) = delete;
  WriteTimer& operator=(const WriteTimer&) = delete;

 private:
  struct sigaction previous_ {};
};

}  // namespace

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

ssize_t TerminalMachine::write_some(const char* data, size_t size) {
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
