#pragma once
// The twenty trivia rows as the tests expect them, read from tests/support/trivia.tsv, the file
// the end-to-end tests read too.
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/text_split.h"

struct TriviaRow {
  int row;                           // 1 to 20
  std::string statement;             // as stored and shown on row 19
  int right;                         // the number of the right choice
  std::vector<std::string> choices;  // as stored, from choice 1
  const std::string& right_text() const { return choices.at(right - 1); }
};

namespace trivia_fixture {

inline constexpr const char* trivia_tsv = ZARNIP_SUPPORT_DIR "/trivia.tsv";

inline std::vector<TriviaRow> read_rows() {
  std::ifstream in(trivia_tsv);
  if (!in) throw std::runtime_error(std::string("cannot read ") + trivia_tsv);
  std::vector<TriviaRow> rows;
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    const std::vector<std::string> f = split_line(line, '\t');
    if (f.size() != 4) throw std::runtime_error("malformed trivia row: " + line);
    rows.push_back({std::stoi(f[0]), f[1], std::stoi(f[2]), split_line(f[3], '|')});
  }
  if (rows.size() != 20) throw std::runtime_error(std::string(trivia_tsv) + " holds no 20 rows");
  return rows;
}

}  // namespace trivia_fixture

// Every row in order; an unreadable or malformed file throws std::runtime_error.
inline const std::vector<TriviaRow>& trivia_rows() {
  static const std::vector<TriviaRow> rows = trivia_fixture::read_rows();
  return rows;
}
