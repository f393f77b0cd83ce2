#include "terminal/terminfo_entry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/file_io.h"

namespace {

// The two formats: 16-bit numbers, and (ncurses 6.1 on) 32-bit ones.
constexpr int legacy_magic = 0432, wide_magic = 01036;
// The library takes no entry above this size.
constexpr size_t largest_entry = 32768;
// The place of `colors` among the standard numbers.
constexpr size_t colors_index = 13;
// Where the library looks when nothing else is said (Debian's list).
constexpr const char* system_path = "/etc/terminfo:/lib/terminfo:/usr/share/terminfo";
constexpr const char* system_directory = "/usr/share/terminfo";

// Reads the entry's bytes front to back; every read is checked against the end.
struct Reader {
  std::string_view bytes;
  size_t at = 0;
  bool ok = true;

  // A little-endian signed 16-bit field.
  int short_field() {
    if (!ok || bytes.size() - at < 2) return ok = false, 0;
    const auto lo = static_cast<uint8_t>(bytes[at]), hi = static_cast<uint8_t>(bytes[at + 1]);
    at += 2;
    return static_cast<int16_t>(lo | hi << 8);
  }
  // A little-endian signed 32-bit field.
  int long_field() {
    if (!ok || bytes.size() - at < 4) return ok = false, 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    at += 4;
    return static_cast<int32_t>(v);
  }
  // The next count bytes.
  std::string_view take(size_t count) {
    if (!ok || bytes.size() - at < count) return ok = false, std::string_view();
    const std::string_view part = bytes.substr(at, count);
    at += count;
    return part;
  }
  // Skips a byte to an even offset.
  void align() {
    if (at % 2 == 1) take(1);
  }
  // A count field: no count is negative.
  size_t count() {
    const int n = short_field();
    if (n < 0) ok = false;
    return ok ? static_cast<size_t>(n) : 0;
  }
};

// The NUL-ended string at offset of table, if it lies whole inside.
std::optional<std::string_view> string_at(std::string_view table, int offset) {
  if (offset < 0 || static_cast<size_t>(offset) >= table.size()) return std::nullopt;
  const size_t end = table.find('\0', static_cast<size_t>(offset));
  if (end == std::string_view::npos) return std::nullopt;
  return table.substr(static_cast<size_t>(offset), end - static_cast<size_t>(offset));
}

// The extended capabilities: whether one named RGB is set (a flag, or a number above 0) or one
// named Tc is a set flag. False when the section is not whole.
bool extended_rgb(Reader& r, bool wide) {
  const size_t bools = r.count(), numbers = r.count(), strings = r.count();
  r.count();  // the strings in the table: values and names
  const size_t table_size = r.count();
  const std::string_view flags = r.take(bools);
  r.align();
  std::vector<int> values(numbers);
  for (int& v : values) v = wide ? r.long_field() : r.short_field();
  std::vector<int> offsets(strings + bools + numbers + strings);
  for (int& o : offsets) o = r.short_field();
  const std::string_view table = r.take(table_size);
  if (!r.ok) return false;
  // The names follow the last string value present.
  size_t names_from = 0;
  for (size_t i = strings; i-- > 0;) {
    if (const auto value = string_at(table, offsets[i])) {
      names_from = static_cast<size_t>(offsets[i]) + value->size() + 1;
      break;
    }
  }
  const std::string_view names = table.substr(std::min(names_from, table.size()));
  auto name = [&](size_t k) { return string_at(names, offsets[strings + k]); };
  for (size_t k = 0; k < bools; ++k)
    if (flags[k] == 1 && (name(k) == "RGB" || name(k) == "Tc")) return true;
  for (size_t k = 0; k < numbers; ++k)
    if (values[k] > 0 && name(bools + k) == "RGB") return true;
  return false;
}

// Whether the name may be looked up as a file: not empty, no directory parts.
bool file_name(const std::string& term) {
  return !term.empty() && term.size() < 256 && term.find('/') == std::string::npos && term != "." &&
         term != "..";
}

std::string environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

std::optional<TerminfoColourCaps> parse_terminfo_colour(std::string_view entry) {
  if (entry.size() > largest_entry) return std::nullopt;
  Reader r{entry};
  const int magic = r.short_field();
  if (magic != legacy_magic && magic != wide_magic) return std::nullopt;
  const bool wide = magic == wide_magic;
  const size_t names_size = r.count(), bools = r.count(), numbers = r.count(), strings = r.count(),
               table_size = r.count();
  r.take(names_size);
  r.take(bools);
  r.align();
  TerminfoColourCaps caps;
  for (size_t k = 0; k < numbers; ++k) {
    const int v = wide ? r.long_field() : r.short_field();
    if (k == colors_index) caps.colours = v > 0 ? v : 0;  // absent (-1), cancelled (-2)
  }
  r.take(strings * 2);
  r.take(table_size);
  if (!r.ok) return std::nullopt;
  r.align();
  if (r.at < entry.size()) {
    Reader extended = r;
    caps.rgb = extended_rgb(extended, wide);
  }
  return caps;
}

std::string terminfo_search_path() {
  std::string path;
  auto add = [&path](const std::string& dir) {
    if (!dir.empty()) path += (path.empty() ? "" : ":") + dir;
  };
  add(environment("TERMINFO"));
  if (const std::string home = environment("HOME"); !home.empty()) add(home + "/.terminfo");
  if (const char* dirs = std::getenv("TERMINFO_DIRS")) {
    const std::string list = dirs;
    size_t from = 0;
    while (from <= list.size()) {
      size_t end = list.find(':', from);
      if (end == std::string::npos) end = list.size();
      add(end == from ? std::string(system_directory) : list.substr(from, end - from));
      from = end + 1;
    }
  } else {
    add(system_path);
  }
  return path;
}

std::optional<TerminfoColourCaps> find_terminfo_colour(const std::string& term) {
  if (!file_name(term)) return std::nullopt;
  const std::string path = terminfo_search_path();
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  size_t from = 0;
  while (from < path.size()) {
    size_t end = path.find(':', from);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(from, end - from);
    from = end + 1;
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
      const auto bytes = read_whole_file(dir + "/" + sub + "/" + term, largest_entry);
      if (!bytes) continue;
      if (const auto caps = parse_terminfo_colour(*bytes)) return caps;
    }
  }
  return std::nullopt;
}
