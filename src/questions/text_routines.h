#pragma once
// Display and comparison forms of stored names.
#include <string>
#include <string_view>

// The display form of a stored name: words capitalised (at most the first 30 characters).
std::string cap(std::string_view strng);
// Trims blanks at both ends and lowers capitals, in place.
void Editstring(std::string& newstring);

// True if s begins with prefix (a shorter s never does).
inline bool begins_with(std::string_view s, std::string_view prefix) {
  return s.starts_with(prefix);
}
