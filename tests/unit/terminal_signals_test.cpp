// The terminal's handlers: each installed where the signal had its default action, a signal
// set to be ignored (as nohup sets SIGHUP) left so, the signal mask as it was, and the handlers
// found put back after.
#include "terminal/terminal_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

void (*handler_of(int signo))(int) {
  struct sigaction sa {};
  sigaction(signo, nullptr, &sa);
  return sa.sa_handler;
}

// Runs checks in a child, whose signal state may change freely; true when they all held.
bool in_child(bool (*checks)()) {
  const pid_t child = fork();
  if (child == 0) _exit(checks() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(TerminalSignals, HandlersGoWhereTheDefaultWasAndComeOffAgain) {
  EXPECT_TRUE(in_child([] {
    signal(SIGHUP, SIG_IGN);
    sigset_t mask, after;
    sigemptyset(&mask);
    sigaddset(&mask, SIGUSR1);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    install_signal_handlers(true);
    sigprocmask(SIG_SETMASK, nullptr, &after);
    const bool installed = handler_of(SIGHUP) == SIG_IGN && handler_of(SIGTERM) != SIG_DFL &&
                           handler_of(SIGUSR2) != SIG_DFL && handler_of(SIGRTMAX) != SIG_DFL &&
                           handler_of(SIGWINCH) != SIG_DFL && sigismember(&after, SIGUSR1) == 1 &&
                           sigismember(&after, SIGUSR2) == 0;
    remove_signal_handlers();
    return installed && handler_of(SIGHUP) == SIG_IGN && handler_of(SIGTERM) == SIG_DFL &&
           handler_of(SIGUSR2) == SIG_DFL && handler_of(SIGRTMAX) == SIG_DFL;
  }));
}

}  // namespace
