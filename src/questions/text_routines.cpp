#include "questions/text_routines.h"

namespace {

// ASCII letters only: the names hold no other letters, and bytes from 0x80 up stay as they are.
bool is_lower(char ch) { return ch >= 'a' && ch <= 'z'; }
// An ASCII capital.
bool is_upper(char ch) { return ch >= 'A' && ch <= 'Z'; }
// The capital of a lower-case ASCII letter.
char raised(char ch) { return static_cast<char>(ch - 0x20); }

}  // namespace

// The display form of a stored name: each word of four letters or more, and the last word, starts
// with a capital; a two-letter first word followed by another word is raised whole.
std::string cap(std::string_view strng) {
  std::string s(strng.substr(0, 30));
  if (s.empty()) return s;
  if (is_lower(s[0])) s[0] = raised(s[0]);
  if (s.size() >= 2 && is_lower(s[1]) && s.find(' ') == 2) s[1] = raised(s[1]);
  for (std::size_t x = 1; x < s.size(); ++x) {
    if (!is_lower(s[x]) || s[x - 1] != ' ') continue;
    const std::string_view rest = std::string_view(s).substr(x, 100);
    const std::size_t blank = rest.find(' ');
    // The word runs up to the blank: four characters or more, or no blank at all (npos).
    if (blank >= 4) s[x] = raised(s[x]);
  }
  return s;
}

// Trims blanks at both ends and lowers capitals, in place, for comparing names from the data.
void Editstring(std::string& newstring) {
  const std::size_t first = newstring.find_first_not_of(' ');
  if (first == std::string::npos) {
    newstring.clear();
    return;
  }
  const std::size_t last = newstring.find_last_not_of(' ');
  newstring = newstring.substr(first, last - first + 1);
  for (char& ch : newstring)
    if (is_upper(ch)) ch = static_cast<char>(ch + 0x20);
}
