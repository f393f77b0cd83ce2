#pragma once
// The terminal's compiled terminfo entry read by the program itself: found where the terminfo
// library looks for it, read with a bound, and every section checked against the file's length
// before a field is read, so that a damaged entry reads as no entry instead of past its end
// (the library's own reader over-reads some damaged entries).
#include <optional>
#include <string>
#include <string_view>

// What an entry says of colour: its `colors` number (0 when it has none) and whether it takes
// 24-bit colour (the extended RGB flag or number, or tmux's Tc flag).
struct TerminfoColourCaps {
  int colours = 0;
  bool rgb = false;
};

// The colour capabilities of a compiled entry's bytes; none when the bytes are no whole entry.
std::optional<TerminfoColourCaps> parse_terminfo_colour(std::string_view entry);

// The directories searched for an entry, in the library's order: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS (an empty part: the system's directory) or else the system's list.
std::string terminfo_search_path();

// The colour capabilities of terminal type `term`: those of the first entry that reads whole in
// the directories of terminfo_search_path() (under the name's first letter, or its code in hex);
// none when there is no such entry or the name cannot be a file's.
std::optional<TerminfoColourCaps> find_terminfo_colour(const std::string& term);
