// The terminfo entry read by the program itself: the same colours as infocmp reads from every
// entry on the system, nothing read past a damaged entry's end, found where the library looks.
#include "terminal/terminfo_entry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What infocmp says of the entry of name: its colors number, and RGB or Tc set.
TerminfoColourCaps infocmp_colour(const std::string& name) {
  const std::string cmd = "infocmp -x -1 " + name + " 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  TerminfoColourCaps caps;
  char line[512];
  while (p && std::fgets(line, sizeof line, p)) {
    std::string l(line);
    l = l.substr(l.find_first_not_of(" \t"));
    l = l.substr(0, l.find(','));
    if (l.rfind("colors#", 0) == 0)
      caps.colours = static_cast<int>(std::strtol(l.c_str() + 7, nullptr, 0));
    if (l == "RGB" || l == "Tc" || (l.rfind("RGB#", 0) == 0 && std::atoi(l.c_str() + 4) > 0))
      caps.rgb = true;
  }
  if (p) ::pclose(p);
  return caps;
}

// A scratch directory, and TERMINFO, TERMINFO_DIRS and HOME set for the test and put back after.
struct SearchScope {
  fs::path root =
      fs::temp_directory_path() / ("zarnip_terminfo_entry_" + std::to_string(::getpid()));
  SearchScope() {
    fs::create_directories(root);
    for (const char* name : {"TERMINFO", "TERMINFO_DIRS", "HOME"}) {
      const char* v = std::getenv(name);
      saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(name);
    }
  }
  ~SearchScope() {
    for (const auto& [name, value] : saved)
      value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    fs::remove_all(root);
  }
  // Puts bytes as the entry of name under dir, in the subdirectory sub.
  void put(const fs::path& dir, const std::string& sub, const std::string& name,
           const std::string& bytes) const {
    fs::create_directories(dir / sub);
    std::ofstream(dir / sub / name, std::ios::binary) << bytes;
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

// The system's compiled entries.
std::vector<fs::path> system_entries() {
  std::vector<fs::path> out;
  for (const char* top : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(top, ec))
      if (e.is_regular_file() && e.path().parent_path().parent_path() == top)
        out.push_back(e.path());  // under a letter's directory: not a README
  }
  return out;
}

// The bytes of the system's entry of name.
std::string system_entry(const std::string& name) {
  for (const fs::path& p : system_entries())
    if (p.filename() == name) return slurp(p);
  return {};
}

TEST(TerminfoEntry, ReadsEverySystemEntryAsInfocmpDoes) {
  const std::vector<fs::path> entries = system_entries();
  ASSERT_GE(entries.size(), 10u) << "the system's terminfo entries (ncurses-base)";
  int with_colours = 0;
  for (const fs::path& path : entries) {
    SCOPED_TRACE(path.string());
    const auto caps = parse_terminfo_colour(slurp(path));
    ASSERT_TRUE(caps.has_value());
    const TerminfoColourCaps want = infocmp_colour(path.filename().string());
    EXPECT_EQ(caps->colours, want.colours);
    EXPECT_EQ(caps->rgb, want.rgb);
    with_colours += caps->colours > 0;
  }
  EXPECT_GT(with_colours, 0);
}

// Damaged entries: cut anywhere or with bytes changed, they read as no entry or as some
// colours, never past their end (the sanitizer build sees any read out of the bytes).
TEST(TerminfoEntry, ADamagedEntryIsReadOnlyWithinItsBytes) {
  const std::string bytes = system_entry("xterm-256color");
  ASSERT_FALSE(bytes.empty());
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    const auto caps = parse_terminfo_colour(bytes.substr(0, cut));
    if (cut < 12) {
      EXPECT_FALSE(caps.has_value()) << "cut at " << cut;
    } else if (caps) {
      EXPECT_EQ(caps->colours, 256) << "cut at " << cut << ": only in the extended part";
    }
  }
  std::mt19937 rng(7);
  for (int run = 0; run < 3000; ++run) {
    std::string damaged = bytes;
    for (int k = 0; k < 8; ++k) damaged[rng() % damaged.size()] = static_cast<char>(rng() % 256);
    (void)parse_terminfo_colour(damaged);
  }
  EXPECT_FALSE(parse_terminfo_colour("").has_value());
  EXPECT_FALSE(parse_terminfo_colour(std::string(40000, '\x1a')).has_value()) << "too large";
}

TEST(TerminfoEntry, IsFoundWhereTheLibraryLooks) {
  SearchScope scope;
  const std::string entry = system_entry("xterm-256color");
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(terminfo_search_path(), "/etc/terminfo:/lib/terminfo:/usr/share/terminfo");

  const fs::path a = scope.root / "a", b = scope.root / "b", home = scope.root / "home";
  ::setenv("TERMINFO", a.c_str(), 1);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("TERMINFO_DIRS", (b.string() + "::").c_str(), 1);
  EXPECT_EQ(terminfo_search_path(), a.string() + ":" + home.string() + "/.terminfo:" + b.string() +
                                        ":/usr/share/terminfo:/usr/share/terminfo");

  // Found in b under the hex form of its first letter; a damaged one in a is passed over.
  scope.put(b, "7a", "zterm", entry);
  EXPECT_EQ(find_terminfo_colour("zterm")->colours, 256);
  scope.put(a, "z", "zterm", entry.substr(0, 20));
  EXPECT_EQ(find_terminfo_colour("zterm")->colours, 256);
  // The first whole one wins: ~/.terminfo before TERMINFO_DIRS.
  scope.put(home / ".terminfo", "z", "zterm", system_entry("vt100"));
  EXPECT_EQ(find_terminfo_colour("zterm")->colours, 0);
  // Names that are no file's are not looked up.
  for (const std::string name : {"", ".", "..", "../b/7a/zterm", "z/zterm"})
    EXPECT_FALSE(find_terminfo_colour(name).has_value()) << name;
  EXPECT_FALSE(find_terminfo_colour("zarnip-no-such-terminal").has_value());
}

}  // namespace
