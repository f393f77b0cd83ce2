#pragma once
// Display and comparison forms of stored names.
#include <string>
#include <string_view>

// The display form of a stored name: words capitalised (at most the first 30 characters).
std::string cap(std::string_view strng);
// Trims blanks at both ends and lowers capitals, in place.
void Editstring(std::string& newstring);
