#pragma once
// Splitting a line into its fields.
#include <string>
#include <string_view>
#include <vector>

// The fields of line between its separators: n separators give n + 1 fields, an empty line one
// empty field.
inline std::vector<std::string> split_line(std::string_view line, char separator) {
  std::vector<std::string> fields;
  for (;;) {
    const size_t at = line.find(separator);
    fields.emplace_back(line.substr(0, at));
    if (at == std::string_view::npos) return fields;
    line.remove_prefix(at + 1);
  }
}
