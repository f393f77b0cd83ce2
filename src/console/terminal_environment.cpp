// What this process's environment and the terminfo library say about its terminal.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

#include "console/colour_tier.h"

// term.h defines names such as `lines` and `columns` as macros; none is used below.

int terminfo_colours(const std::string& term, int fd) {
  // With an error out-parameter setupterm reports a missing entry there instead of printing it;
  // it only reads the terminal's settings and size.
  // An empty name would make setupterm fall back on $TERM.
  if (term.empty()) return -1;
  int error = 0;
  if (setupterm(term.c_str(), fd, &error) != OK) return -1;
  const int colours = tigetnum(const_cast<char*>("colors"));
  del_curterm(cur_term);
  return colours < 0 ? 0 : colours;  // absent (-1) or not a number (-2): no colours
}

TerminalEnvironment read_terminal_environment() {
  auto get = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
  TerminalEnvironment env;
  env.term = get("TERM");
  env.colorterm = get("COLORTERM");
  env.no_color = get("NO_COLOR");
  if (env.term && !env.term->empty())
    env.terminfo_colours = terminfo_colours(*env.term, STDOUT_FILENO);
  return env;
}
