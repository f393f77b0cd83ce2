// Zarnip, a Boston transit quiz for an 80 x 25 terminal.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_driver.h"
#include "quiz/program.h"
#include "quiz/quiz_loop.h"
#include "runtime/seed.h"
#include "runtime/stop.h"
#include "runtime/version.h"
#include "terminal/terminal_environment.h"
#include "terminal/terminal_guard.h"
#include "terminal/terminal_machine.h"
#include "terminal/terminal_room.h"

namespace {

// The exit status of a --seed that names no seed: the usage error of sysexits.h, clear of the
// run-time errors' numbers and the signals'.
constexpr int bad_seed_exit = 64;

// What `zarnip --help` prints, around the version.
constexpr const char* help_head =
    "Usage: zarnip [-h | --help | -V | --version | --seed N]\n"
    "\n"
    "Zarnip ";
constexpr const char* help_tail =
    ", a multiple-choice quiz about the Boston rapid-transit network\n"
    "of the mid-1990s, in a terminal of at least 80 x 25 characters (a smaller one\n"
    "is asked to grow, and the quiz starts once it has). Without --help or\n"
    "--version it starts the quiz: with --seed N (or --seed=N) the quiz of seed N, a\n"
    "whole number from 0 to 4294967295, whose questions are the same for the same N\n"
    "here and on the quiz's web page (?seed=N); otherwise a new quiz each time.\n"
    "Every other argument is ignored.\n"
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
    "  64         --seed without a whole number from 0 to 4294967295\n"
    "  N          a fatal run-time error, shown as \"Runtime error N\"\n"
    "  128+N      ended by signal N (hang-up, interrupt, termination)\n";

// What the arguments ask for: the reply to the first --help (-h) or --version (-V), or the
// complaint about a --seed before it without a seed after it; and the seed.
struct Options {
  std::optional<std::string> reply;
  int code = 0;  // of the reply
  std::optional<uint32_t> seed;
};

Options read_options(int argc, char* argv[]) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.reply = help_head + std::string(zarnip_version) + help_tail;
      return options;
    }
    if (arg == "--version" || arg == "-V") {
      options.reply = "zarnip " + std::string(zarnip_version) + "\n";
      return options;
    }
    const bool joined = arg.substr(0, 7) == "--seed=";
    if (arg != "--seed" && !joined) continue;
    const bool given = joined || i + 1 < argc;
    const std::string_view text = joined ? arg.substr(7) : given ? argv[++i] : "";
    options.seed = parse_seed(text);
    if (!options.seed) {
      options.reply = "zarnip: --seed wants a whole number from 0 to " +
                      std::to_string(largest_seed) +
                      (given ? ", not \"" + std::string(text) + "\"\n" : " after it\n");
      options.code = bad_seed_exit;
      return options;
    }
  }
  return options;
}

// Writes text to out and flushes it; false when it did not all go. Through stdio, not the
// streams: a program linked with the C++ runtime inside it would carry their locale machinery.
bool say(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace

// Checks the terminal before touching it, then runs the quiz on it.
int main(int argc, char* argv[]) {
  const Options options = read_options(argc, argv);
  if (options.reply) {
    if (options.code != 0) {
      say(stderr, *options.reply);
      return options.code;
    }
    return say(stdout, *options.reply) ? 0 : 1;
  }
  ScreenSize size;
  const TerminalFit fit = terminal_fit(size);
  if (fit == TerminalFit::not_a_terminal) {
    say(stderr, "Zarnip has to be run in a terminal of at least 80 x 25 characters.\n");
    return 0;
  }
  start_guard();  // from here on the terminal comes back from any end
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
  p->seed = options.seed;
  const int code = run_zarnip(*p);
  // The terminal is given back after the program's last words (a run-time error's line among
  // them), so that the restore goes out once.
  terminal.restore();
  // Message A stood on the screen; with the terminal back, say which file and why.
  if (!p->colour_file.fault.empty())
    say(stderr, "zarnip: cannot keep the colour setting in " + p->transit.exe_name + ": " +
                    p->colour_file.fault + ".\n");
  return code;
}
