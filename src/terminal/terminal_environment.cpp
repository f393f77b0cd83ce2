// What this process's environment and the terminfo library say about its terminal.
#include "terminal/terminal_environment.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/colour_tier.h"
#include "console/cp437.h"

// term.h defines names such as `lines` and `columns` as macros: none is used below.

TerminfoColour terminfo_colour(const std::string& term, int fd) {
  // With an error out-parameter setupterm reports a missing entry there instead of printing it;
  // it only reads the terminal's settings and size.
  // An empty name would make setupterm fall back on $TERM.
  if (term.empty()) return {};
  int error = 0;
  if (setupterm(term.c_str(), fd, &error) != OK) return {};
  const int colours = tigetnum(const_cast<char*>("colors"));
  // RGB may be written as a flag, a number or a string; Tc is tmux's flag for the same.
  const bool rgb = tigetflag(const_cast<char*>("RGB")) > 0 ||
                   tigetnum(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0;
  del_curterm(cur_term);
  return {colours < 0 ? 0 : colours, rgb};  // absent (-1) or not a number (-2): no colours
}

int terminfo_colours(const std::string& term, int fd) { return terminfo_colour(term, fd).colours; }

std::string terminfo_cursor_reset(const std::string& term, int fd) {
  if (term.empty()) return {};
  int error = 0;
  if (setupterm(term.c_str(), fd, &error) != OK) return {};
  const char* se = tigetstr(const_cast<char*>("Se"));
  // Absent (0) or not a string ((char*)-1).
  std::string reset = se && reinterpret_cast<intptr_t>(se) != -1 ? se : "";
  del_curterm(cur_term);
  return reset;
}

bool may_ask_cursor_shape() {
  const char* term = std::getenv("TERM");
  if (!term || !*term) return false;
  const std::string_view name(term);
  return name != "dumb" && name.substr(0, 5) != "linux";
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
  env.sty = get("STY");
  env.tmux = get("TMUX");
  if (env.term && !env.term->empty()) {
    const TerminfoColour entry = terminfo_colour(*env.term, STDOUT_FILENO);
    env.terminfo_colours = entry.colours;
    env.terminfo_rgb = entry.rgb;
  }
  return env;
}

TerminalFit terminal_fit(ScreenSize& size) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return TerminalFit::not_a_terminal;
  winsize ws{};
  int width = 0, height = 0;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) width = ws.ws_col, height = ws.ws_row;
  if (width == 0 && height == 0) {
    // A terminal that does not know its size (a serial line): trust COLUMNS and LINES.
    if (const char* c = std::getenv("COLUMNS")) width = std::atoi(c);
    if (const char* l = std::getenv("LINES")) height = std::atoi(l);
  }
  size = ScreenSize{width, height};
  return width < screen_columns || height < screen_rows ? TerminalFit::too_small
                                                        : TerminalFit::fits;
}

ScreenSize query_size() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
    return ScreenSize{ws.ws_col, ws.ws_row};
  return ScreenSize{};
}

MachineCapabilities terminal_capabilities() {
  MachineCapabilities caps;
  caps.tier = choose_colour_tier(read_terminal_environment());
  caps.utf8 = locale_is_utf8();
  caps.size = query_size();
  return caps;
}

std::string running_executable(const std::string& argv0) {
  // The link's text is already the file's real path: one read, where resolving it part by part
  // asks for every directory on the way. Only a file gone since (the text then ends in
  // " (deleted)") is resolved the long way, which finds no such file.
  char link[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", link, sizeof link);
  if (n > 0 && static_cast<size_t>(n) < sizeof link && link[0] == '/') {
    std::string path(link, static_cast<size_t>(n));
    constexpr std::string_view gone = " (deleted)";
    if (!path.ends_with(gone)) return path;
  }
  char* real = realpath("/proc/self/exe", nullptr);
  std::string path = real ? std::string(real) : argv0;
  std::free(real);
  return path;
}
