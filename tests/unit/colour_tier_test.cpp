/*
 * Checks three pieces of terminal colour support: reading colour data from terminfo, choosing a
 * colour tier, and translating console colour numbers. The terminfo test compiles its own entries
 * and publishes them through the process-wide TERMINFO variable, then repeats the lookup on the
 * system's entries. The two tier tests are tables: each row fills a TerminalEnvironment by hand
 * and passes it to choose_colour_tier. The last test compares single colour numbers with fixed
 * results.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "terminal/colour_choice.h"
#include "terminal/terminal_environment.h"

namespace {

// A terminfo directory with entries compiled by tic from source text, looked up through TERMINFO.
struct TerminfoDir {
  // The process id keeps test processes running at the same time out of each other's directory.
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("zarnip_terminfo_" + std::to_string(::getpid()));
  // The directory must exist before the stream can create a file in it. The stream is a temporary,
  // so it is flushed and closed at the end of its statement, before tic reads the source. Without
  // -x, tic would drop capabilities it does not know, such as Tc.
  TerminfoDir(const std::string& source) {
    std::filesystem::create_directories(root);
    std::ofstream(root / "entries.src") << source;
    const std::string cmd = "tic -x -o " + root.string() + " " + (root / "entries.src").string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    ::setenv("TERMINFO", root.c_str(), 1);
  }
  // Runs at the end of the test's inner block, so the lookups after it no longer see this
  // directory.
  ~TerminfoDir() {
    ::unsetenv("TERMINFO");
    std::filesystem::remove_all(root);
  }
};

TEST(ColourTier, TerminfoColoursFromTheEntry) {
  {
    TerminfoDir dir(
        "zmono|no colours,\n\tcols#80, lines#25,\n"
        "zmany|many colours,\n\tcolors#256, cols#80, lines#25,\n"
        "zeight|eight colours,\n\tcolors#8, cols#80,\n"
        "zrgb|24-bit colour,\n\tRGB, colors#256, cols#80,\n"
        "ztc|24-bit colour the tmux way,\n\tTc, colors#256, cols#80,\n"
        "zbits|24-bit colour as bits a colour,\n\tRGB#8, colors#256, cols#80,\n"
        "zwide|colours beyond 16 bits,\n\tcolors#16777216, cols#80,\n");
    // An entry without a colour count gives 0, which stays distinct from the -1 of a missing
    // entry.
    EXPECT_EQ(terminfo_colours("zmono"), 0);
    EXPECT_FALSE(terminfo_colour("zmany").rgb);
    EXPECT_TRUE(terminfo_colour("zrgb").rgb);
    EXPECT_TRUE(terminfo_colour("ztc").rgb);
    EXPECT_EQ(terminfo_colour("zrgb").colours, 256);
    EXPECT_EQ(terminfo_colours("zmany"), 256);
    EXPECT_EQ(terminfo_colours("zeight"), 8);
    // RGB is a flag in zrgb but a number in zbits; both forms have to count as 24-bit colour.
    EXPECT_TRUE(terminfo_colour("zbits").rgb);
    EXPECT_EQ(terminfo_colours("zwide"), 16777216);
  }
  // The system's entries (ncurses-base).
  EXPECT_EQ(terminfo_colours("xterm-256color"), 256);
  EXPECT_EQ(terminfo_colours("vt100"), 0);
  // No entry: nothing printed, the caller hears -1.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(terminfo_colours("zarnip-no-such-terminal"), -1);
  // An empty name gets the same answer as an unknown one.
  EXPECT_EQ(terminfo_colours(""), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ColourTier, TierFromWhatTheTerminalAnnounces) {
  using O = std::optional<std::string>;
  struct Case {
    // An empty optional stands for an unset variable, while "" is one that is set but empty.
    O term, colorterm, no_color;
    int terminfo;
    ColourTier tier;
  };
  const Case cases[] = {
      {"xterm-256color", "truecolor", {}, 256, ColourTier::truecolor},
      {"xterm", "24bit", {}, 8, ColourTier::truecolor},
      {"xterm-256color", {}, {}, 256, ColourTier::xterm256},
      {"xterm-256color", {}, {}, -1, ColourTier::xterm256},  // no entry: TERM says enough
      {"alacritty", {}, {}, 256, ColourTier::xterm256},
      {"xterm", "yes", {}, 8, ColourTier::basic16},
      {"linux", {}, {}, 8, ColourTier::basic16},
      {"weird", {}, {}, -1, ColourTier::basic16},  // a missing entry is no sign of monochrome
      {"xterm-256color", "truecolor", "1", 256, ColourTier::mono},
      {"xterm", {}, "", 8, ColourTier::basic16},  // NO_COLOR empty counts as unset
      {{}, "truecolor", {}, -1, ColourTier::mono},
      {"", {}, {}, -1, ColourTier::mono},
      {"dumb", {}, {}, -1, ColourTier::mono},
      {"vt100", {}, {}, 0, ColourTier::mono},
      {"vt52", {}, {}, 2, ColourTier::mono},
  };
  for (const Case& c : cases) {
    // The fields are filled by position; the last three are STY, TMUX and the RGB flag, all left
    // off here.
    TerminalEnvironment env{c.term, c.colorterm, c.no_color, c.terminfo, {}, {}, false};
    EXPECT_EQ(choose_colour_tier(env), c.tier) << c.term.value_or("(unset)");
    EXPECT_EQ(is_monochrome(env), c.tier == ColourTier::mono) << c.term.value_or("(unset)");
  }
}

// GNU screen passes on the COLORTERM of the terminal it started in but cannot show 24-bit
// colour; tmux, which also names itself screen in TERM, can.
TEST(ColourTier, TrueColourOnlyWhereTheTerminalCarriesIt) {
  using O = std::optional<std::string>;
  struct Case {
    O term, sty, tmux;
    bool rgb;
    ColourTier tier;
  };
  // COLORTERM is truecolor in every row. Where screen is detected and the RGB flag is off, the
  // tier falls back to the terminfo count: 256 gives xterm256, 8 gives basic16.
  const Case cases[] = {
      {"screen.xterm-256color", "1234.pts-0.host", {}, false, ColourTier::xterm256},
      {"screen", "1234.pts-0.host", {}, false, ColourTier::basic16},
      {"xterm-256color", "1234.pts-0.host", {}, false, ColourTier::xterm256},   // STY says screen
      {"screen-256color", {}, {}, false, ColourTier::xterm256},                 // TERM says screen
      {"screen", {}, "/tmp/tmux-0/default,1,0", false, ColourTier::truecolor},  // tmux
      {"tmux-256color", {}, "/tmp/tmux-0/default,1,0", false, ColourTier::truecolor},
      {"screen.xterm-256color", "1234.pts-0.host", {}, true, ColourTier::truecolor},  // RGB
      {"screen", "", {}, false, ColourTier::basic16},  // an empty STY counts as unset, TERM not
      {"xterm-256color", "", {}, false, ColourTier::truecolor},
  };
  for (const Case& c : cases) {
    TerminalEnvironment env{c.term, "truecolor", {}, 256, c.sty, c.tmux, c.rgb};
    // Every row sets TERM, so the dereference holds. A name without "256" gets 8 colours, which is
    // why plain "screen" ends at basic16.
    if (c.term->find("256") == std::string::npos) env.terminfo_colours = 8;
    EXPECT_EQ(choose_colour_tier(env), c.tier)
        << *c.term << " STY=" << c.sty.value_or("(unset)") << " rgb=" << c.rgb;
  }
}

TEST(ColourTier, ConsoleColourNumbersInOtherOrders) {
  // The two numberings swap the red and blue bits: 1 (001) becomes 4 (100), and 6 (110) becomes 3
  // (011).
  EXPECT_EQ(ansi_of(1), 4);  // blue
  EXPECT_EQ(ansi_of(4), 1);  // red
  EXPECT_EQ(ansi_of(6), 3);  // brown shows as yellow
  EXPECT_EQ(ansi_of(3), 6);  // cyan
  // Brown has its green at 0x55, half of the 0xAA that would make it dark yellow.
  const Rgb brown = vga_rgb(6);
  EXPECT_EQ((std::vector<int>{brown.r, brown.g, brown.b}), (std::vector<int>{0xAA, 0x55, 0x00}));
  // 9 is blue (1) plus the intensity bit (8), which lifts each channel by 0x55: 00, 00, AA becomes
  // 55, 55, FF.
  const Rgb light_blue = vga_rgb(9);
  EXPECT_EQ((std::vector<int>{light_blue.r, light_blue.g, light_blue.b}),
            (std::vector<int>{0x55, 0x55, 0xFF}));
}

}  // namespace
