#pragma once
// Reading text back from the cell model in tests.
#include <string>

#include "console/screen.h"

// The characters of columns from..to of a row of the screen.
inline std::string screen_text(const total_screen_t& s, int row, int from = 1,
                               int to = screen_columns) {
  std::string text;
  for (int column = from; column <= to; ++column)
    text += static_cast<char>(cell(s, column, row).character);
  return text;
}

// The same without the blanks at its end.
inline std::string trimmed_screen_text(const total_screen_t& s, int row, int from = 1) {
  std::string text = screen_text(s, row, from);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
