/*
 * Reads the trivia table from the tab-separated file ZARNIP_TRIVIA_TSV on the first trivia_rows()
 * call and keeps it for the rest of the process. An unreadable file or a wrong shape throws, so a
 * caller gets twenty rows or none.
 */
#include "trivia_fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::vector<std::string> split(const std::string& line, char at) {
  std::vector<std::string> parts;
  std::istringstream in(line);
  // A separator at the end adds no empty part: "a|b|" gives two.
  for (std::string part; std::getline(in, part, at);) parts.push_back(part);
  return parts;
}

std::vector<TriviaRow> read_rows() {
  std::ifstream in(ZARNIP_TRIVIA_TSV);
  if (!in) throw std::runtime_error("cannot read " ZARNIP_TRIVIA_TSV);
  std::vector<TriviaRow> rows;
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    const std::vector<std::string> f = split(line, '\t');
    if (f.size() != 4) throw std::runtime_error("malformed trivia row: " + line);
    rows.push_back({std::stoi(f[0]), f[1], std::stoi(f[2]), split(f[3], '|')});
  }
  if (rows.size() != 20) throw std::runtime_error(ZARNIP_TRIVIA_TSV " does not hold 20 rows");
  return rows;
}

}  // namespace

const std::vector<TriviaRow>& trivia_rows() {
  static const std::vector<TriviaRow> rows = read_rows();
  return rows;
}
