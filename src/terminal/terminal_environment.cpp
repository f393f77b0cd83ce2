// What this process's environment and the terminfo library say about its terminal.
#include "terminal/terminal_environment.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

#include "console/colour_tier.h"
#include "console/cp437.h"
#include "terminal/terminfo_entry.h"

TerminfoColour terminfo_colour(const std::string& term) {
  const std::optional<TerminfoColourCaps> caps = find_terminfo_colour(term);
  if (!caps) return {};
  return {caps->colours, caps->rgb};
}

int terminfo_colours(const std::string& term) { return terminfo_colour(term).colours; }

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
    const TerminfoColour entry = terminfo_colour(*env.term);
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
