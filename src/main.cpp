// Zarnip, a Boston transit quiz for an 80 x 25 terminal.
#include <iostream>
#include <memory>
#include <string>

#include "console/terminal.h"
#include "quiz/program.h"
#include "quiz/quiz_loop.h"

// Checks the terminal before touching it, then runs the quiz on it.
int main(int /*argc*/, char* argv[]) {
  std::string reason;
  if (!TerminalPlatform::usable(reason)) {
    std::cerr << reason << '\n';
    return 0;
  }
  TerminalPlatform term(argv[0] ? argv[0] : "zarnip");
  auto p = std::make_unique<Program>();  // large: the tables and loaded blocks
  p->console.platform = &term;
  // The handler in force before Myexit: give the terminal back.
  p->exit.exit_proc = [&term](Program&) { term.restore(); };
  return run_zarnip(*p);
}
