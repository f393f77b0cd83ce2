#include "console/colour_tier.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A compiled terminfo entry with the given numbers, in the legacy (16-bit) or extended
// (32-bit) format; odd_header makes names + booleans odd so the numbers need the pad byte.
std::string terminfo_entry(const std::vector<int>& numbers, bool extended, bool odd_header) {
  std::string e;
  auto put16 = [&e](int v) {
    e += static_cast<char>(v & 0xFF);
    e += static_cast<char>((v >> 8) & 0xFF);
  };
  const std::string names = odd_header ? "test|a test" : "test|a tests";  // with its NUL: 12 or 13
  const int booleans = 2;
  put16(extended ? 01036 : 0432);
  put16(static_cast<int>(names.size() + 1));
  put16(booleans);
  put16(static_cast<int>(numbers.size()));
  put16(0);
  put16(0);
  e += names;
  e += '\0';
  e += std::string(booleans, '\1');
  if (e.size() % 2) e += '\0';
  for (int v : numbers) {
    put16(v & 0xFFFF);
    if (extended) put16((v >> 16) & 0xFFFF);
  }
  return e;
}

std::vector<int> numbers_with_colours(int colours) {
  std::vector<int> n(15, -1);
  n[0] = 80;  // cols
  n[13] = colours;
  return n;
}

TEST(ColourTier, TerminfoColoursInBothFormats) {
  for (bool extended : {false, true})
    for (bool odd : {false, true}) {
      EXPECT_EQ(terminfo_colours_of(terminfo_entry(numbers_with_colours(256), extended, odd)), 256);
      EXPECT_EQ(terminfo_colours_of(terminfo_entry(numbers_with_colours(8), extended, odd)), 8);
      EXPECT_EQ(terminfo_colours_of(terminfo_entry(numbers_with_colours(-1), extended, odd)), 0);
      EXPECT_EQ(terminfo_colours_of(terminfo_entry({80, -1}, extended, odd)),
                0);  // too few numbers
    }
  EXPECT_EQ(terminfo_colours_of(terminfo_entry(numbers_with_colours(0x1000000), true, false)),
            0x1000000);
  EXPECT_EQ(terminfo_colours_of("not terminfo at all"), -1);
  EXPECT_EQ(terminfo_colours_of(""), -1);
  std::string cut = terminfo_entry(numbers_with_colours(8), false, false);
  cut.resize(cut.size() - 6);
  EXPECT_EQ(terminfo_colours_of(cut), -1);
}

TEST(ColourTier, FindsTheEntryInTheFirstDirectoryThatHasIt) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("zarnip_terminfo_" + std::to_string(::getpid()));
  fs::create_directories(root / "a" / "m");
  fs::create_directories(root / "b" / "6d");  // the hashed-directory layout
  std::ofstream(root / "a" / "m" / "mono", std::ios::binary)
      << terminfo_entry(numbers_with_colours(-1), false, false);
  std::ofstream(root / "b" / "6d" / "many", std::ios::binary)
      << terminfo_entry(numbers_with_colours(256), true, false);
  const std::vector<std::string> dirs = {(root / "none").string(), (root / "a").string(),
                                         (root / "b").string()};
  EXPECT_EQ(find_terminfo_colours("mono", dirs), 0);
  EXPECT_EQ(find_terminfo_colours("many", dirs), 256);
  EXPECT_EQ(find_terminfo_colours("missing", dirs), -1);
  EXPECT_EQ(find_terminfo_colours("../a/m/mono", dirs), -1);
  fs::remove_all(root);
}

TEST(ColourTier, SearchDirectoriesFollowTheEnvironment) {
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  EXPECT_EQ(terminfo_dirs(nullptr, nullptr, nullptr), system);
  std::vector<std::string> want = {
      "/t", "/h/.terminfo", "/x", "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/y"};
  want.insert(want.end(), system.begin(), system.end());
  EXPECT_EQ(terminfo_dirs("/t", "/h", "/x::/y"), want);
}

TEST(ColourTier, TierFromWhatTheTerminalAnnounces) {
  using O = std::optional<std::string>;
  struct Case {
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
    TerminalEnvironment env{c.term, c.colorterm, c.no_color, c.terminfo};
    EXPECT_EQ(choose_colour_tier(env), c.tier) << c.term.value_or("(unset)");
    EXPECT_EQ(is_monochrome(env), c.tier == ColourTier::mono) << c.term.value_or("(unset)");
  }
}

TEST(ColourTier, ConsoleColourNumbersInOtherOrders) {
  EXPECT_EQ(ansi_of(1), 4);  // blue
  EXPECT_EQ(ansi_of(4), 1);  // red
  EXPECT_EQ(ansi_of(6), 3);  // brown shows as yellow
  EXPECT_EQ(ansi_of(3), 6);  // cyan
  const Rgb brown = vga_rgb(6);
  EXPECT_EQ((std::vector<int>{brown.r, brown.g, brown.b}), (std::vector<int>{0xAA, 0x55, 0x00}));
  const Rgb light_blue = vga_rgb(9);
  EXPECT_EQ((std::vector<int>{light_blue.r, light_blue.g, light_blue.b}),
            (std::vector<int>{0x55, 0x55, 0xFF}));
}

}  // namespace
