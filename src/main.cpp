// Zarnip, a Boston transit quiz for an 80 x 25 terminal.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_driver.h"
#include "quiz/program.h"
#include "quiz/quiz_loop.h"
#include "runtime/stop.h"
#include "runtime/version.h"
#include "terminal/terminal_environment.h"
#include "terminal/terminal_machine.h"
#include "terminal/terminal_room.h"

namespace {

// What `zarnip --help` prints, around the version.
constexpr const char* help_head =
    "Usage: zarnip [-h | --help | -V | --version]\n"
    "\n"
    "Zarnip ";
constexpr const char* help_tail =
    ", a multiple-choice quiz about the Boston rapid-transit network\n"
    "of the mid-1990s, in a terminal of at least 80 x 25 characters (a smaller one\n"
    "is asked to grow, and the quiz starts once it has). Without an option it\n"
    "starts the quiz; every other argument is ignored.\n"
    "\n"
    "Keys:\n"
    "  1 to 4     answer the question (a question has 2 to 4 choices)\n"
    "  S or s     the colour configuration screen: Y for colour, any other key\n"
    "             for monochrome\n"
    "  Escape     end the quiz and show the score\n"
    "  any key    wakes the screen saver, and counts as the key pressed\n"
    "\n"
    "The setting, colour or monochrome, is kept inside this executable file: the\n"
    "first byte of the 44,955-byte data trailer at its end. The configuration\n"
    "screen replaces the file with a rewritten copy, so the file and its directory\n"
    "must be writable. An installed zarnip is a launcher that keeps each user's\n"
    "own copy in ${XDG_DATA_HOME:-~/.local/share}/zarnip/. NO_COLOR, TERM=dumb or\n"
    "a terminal with fewer than 8 colours draws in monochrome whatever the setting\n"
    "says.\n"
    "\n"
    "Exit status:\n"
    "  0          every orderly end: Escape, the end of the quiz, a file error\n"
    "             shown on the screen, Escape or Ctrl-C while a terminal smaller\n"
    "             than 80 x 25 waits to grow, no terminal, --help, --version\n"
    "  1          the launcher could not make or start your copy\n"
    "  N          a fatal run-time error, shown as \"Runtime error N\"\n"
    "  128+N      ended by signal N (hang-up, interrupt, termination)\n";

// The reply to the first --help (-h) or --version (-V) among the arguments, or nothing.
std::optional<std::string> option_reply(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return help_head + std::string(zarnip_version) + help_tail;
    if (arg == "--version" || arg == "-V") return "zarnip " + std::string(zarnip_version) + "\n";
  }
  return std::nullopt;
}

// Writes text to out and flushes it; false when it did not all go. Through stdio, not the
// streams: a program linked with the C++ runtime inside it would carry their locale machinery.
bool say(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace

// Checks the terminal before touching it, then runs the quiz on it.
int main(int argc, char* argv[]) {
  if (const std::optional<std::string> reply = option_reply(argc, argv)) {
    return say(stdout, *reply) ? 0 : 1;
  }
  ScreenSize size;
  const TerminalFit fit = terminal_fit(size);
  if (fit == TerminalFit::not_a_terminal) {
    say(stderr, "Zarnip has to be run in a terminal of at least 80 x 25 characters.\n");
    return 0;
  }
  TerminalMachine terminal;
  ConsoleDriver driver(terminal, running_executable(argv[0] ? argv[0] : "zarnip"));
  if (fit == TerminalFit::too_small) {
    try {
      if (!wait_for_room(driver, terminal, size)) return 0;  // the player left: nothing was played
    } catch (const ProgramStop& stop) {
      return stop.code;  // a stop signal before the quiz began
    }
  }
  auto p = std::make_unique<Program>();  // large: the tables and loaded blocks
  p->console.platform = &driver;
  const int code = run_zarnip(*p);
  // The terminal is given back after the program's last words (a run-time error's line among
  // them), so that the restore goes out once.
  terminal.restore();
  // Message A stood on the screen; with the terminal back, say which file and why.
  if (!p->colour_file.fault.empty())
    say(stderr, "zarnip: cannot keep the colour setting in " + p->transit.exe_name + ": " +
                    p->colour_file.fault +
                    ". An installed quiz is started with its launcher, zarnip, which gives each "
                    "player a copy to write.\n");
  return code;
}
