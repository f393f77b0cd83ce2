#pragma once
// The twenty trivia rows as the tests expect them, read from tests/support/trivia.tsv, the file
// the end-to-end tests read too.
#include <string>
#include <vector>

struct TriviaRow {
  int row;                           // 1 to 20
  std::string statement;             // as stored and shown on row 19
  int right;                         // the number of the right choice
  std::vector<std::string> choices;  // as stored, from choice 1
  const std::string& right_text() const { return choices.at(right - 1); }
};

// Every row in order; an unreadable or malformed file throws std::runtime_error.
const std::vector<TriviaRow>& trivia_rows();
