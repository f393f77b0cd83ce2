#include "console/colour_tier.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr std::array<Rgb, 16> vga = {{{0x00, 0x00, 0x00},
                                      {0x00, 0x00, 0xAA},
                                      {0x00, 0xAA, 0x00},
                                      {0x00, 0xAA, 0xAA},
                                      {0xAA, 0x00, 0x00},
                                      {0xAA, 0x00, 0xAA},
                                      {0xAA, 0x55, 0x00},
                                      {0xAA, 0xAA, 0xAA},
                                      {0x55, 0x55, 0x55},
                                      {0x55, 0x55, 0xFF},
                                      {0x55, 0xFF, 0x55},
                                      {0x55, 0xFF, 0xFF},
                                      {0xFF, 0x55, 0x55},
                                      {0xFF, 0x55, 0xFF},
                                      {0xFF, 0xFF, 0x55},
                                      {0xFF, 0xFF, 0xFF}}};

// The RGB of xterm palette entry 16-255 (the 6x6x6 cube, then the grey ramp).
Rgb xterm_rgb(int index) {
  if (index >= 232) {
    const auto v = static_cast<uint8_t>(8 + 10 * (index - 232));
    return {v, v, v};
  }
  constexpr std::array<uint8_t, 6> level = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  return {level[i / 36], level[i / 6 % 6], level[i % 6]};
}

int distance2(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

uint16_t le16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

int32_t le32(std::string_view s, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(le16(s, at)) |
                              static_cast<uint32_t>(le16(s, at + 2)) << 16);
}

// The numeric capability that holds the number of colours.
constexpr size_t colors_capability = 13;

}  // namespace

Rgb vga_rgb(int colour) { return vga[colour & 15]; }

int ansi_of(int colour) {
  constexpr std::array<int, 8> ansi = {0, 4, 2, 6, 1, 5, 3, 7};
  return ansi[colour & 7];
}

int xterm256_of(int colour) {
  const Rgb want = vga_rgb(colour);
  int best = 16;
  for (int i = 17; i < 256; ++i)
    if (distance2(xterm_rgb(i), want) < distance2(xterm_rgb(best), want)) best = i;
  return best;
}

bool is_monochrome(const TerminalEnvironment& env) {
  if (env.no_color && !env.no_color->empty()) return true;
  if (!env.term || env.term->empty() || *env.term == "dumb") return true;
  return env.terminfo_colours >= 0 && env.terminfo_colours < 8;
}

ColourTier choose_colour_tier(const TerminalEnvironment& env) {
  if (is_monochrome(env)) return ColourTier::mono;
  if (env.colorterm && (*env.colorterm == "truecolor" || *env.colorterm == "24bit"))
    return ColourTier::truecolor;
  if (env.term->find("256color") != std::string::npos || env.terminfo_colours >= 256)
    return ColourTier::xterm256;
  return ColourTier::basic16;
}

int terminfo_colours_of(std::string_view entry) {
  if (entry.size() < 12) return -1;
  const uint16_t magic = le16(entry, 0);
  size_t number_size;
  if (magic == 0432)
    number_size = 2;
  else if (magic == 01036)
    number_size = 4;
  else
    return -1;
  const size_t names = le16(entry, 2), booleans = le16(entry, 4), numbers = le16(entry, 6);
  size_t at = 12 + names + booleans;
  at += at % 2;  // the numbers start on an even byte
  if (numbers <= colors_capability) return 0;
  at += colors_capability * number_size;
  if (at + number_size > entry.size()) return -1;
  const int32_t value = number_size == 2 ? static_cast<int16_t>(le16(entry, at)) : le32(entry, at);
  return value < 0 ? 0 : value;  // absent or cancelled: no colours
}

int find_terminfo_colours(const std::string& term, const std::vector<std::string>& dirs) {
  // A name with a slash would reach outside the terminfo directories.
  if (term.empty() || term.find('/') != std::string::npos || term == "." || term == "..") return -1;
  static const char hex[] = "0123456789abcdef";
  const auto first = static_cast<uint8_t>(term[0]);
  const std::string letter(1, term[0]);
  const std::string hex_letter = {hex[first >> 4], hex[first & 15]};
  for (const std::string& dir : dirs) {
    for (const std::string& sub : {letter, hex_letter}) {
      std::ifstream in(dir + "/" + sub + "/" + term, std::ios::binary);
      if (!in) continue;
      std::ostringstream bytes;
      bytes << in.rdbuf();
      const int colours = terminfo_colours_of(bytes.str());
      if (colours >= 0) return colours;
    }
  }
  return -1;
}

std::vector<std::string> terminfo_dirs(const char* terminfo, const char* home,
                                       const char* terminfo_dirs_list) {
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  std::vector<std::string> dirs;
  if (terminfo && *terminfo) dirs.emplace_back(terminfo);
  if (home && *home) dirs.push_back(std::string(home) + "/.terminfo");
  if (terminfo_dirs_list && *terminfo_dirs_list) {
    // An empty element stands for the system directories.
    std::string_view list = terminfo_dirs_list;
    while (true) {
      const size_t colon = list.find(':');
      const std::string_view item = list.substr(0, colon);
      if (item.empty())
        dirs.insert(dirs.end(), system.begin(), system.end());
      else
        dirs.emplace_back(item);
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  dirs.insert(dirs.end(), system.begin(), system.end());
  return dirs;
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
  if (env.term)
    env.terminfo_colours = find_terminfo_colours(
        *env.term,
        terminfo_dirs(std::getenv("TERMINFO"), std::getenv("HOME"), std::getenv("TERMINFO_DIRS")));
  return env;
}
