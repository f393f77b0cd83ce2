#pragma once
// Each TSV file of a data directory once: its name, and each column's name (the header), how
// its text is parsed into a row and how a row gives its text back. The reader and the writer
// of the data set both go through these.
#include <string>
#include <vector>

#include "data_set.h"
#include "tsv_file.h"

namespace pack {

// One cell being read: its text, and its file, line and column for the messages.
struct Cell {
  const std::string& text;
  const std::string& file;
  int line;
  const char* column;
};

template <typename Row>
struct Column {
  const char* name;
  void (*parse)(Row& row, const Cell& cell);  // throws DataError for text it cannot take
  std::string (*format)(const Row& row);
};

template <typename Row>
struct TsvSchema {
  const char* file;
  std::vector<Column<Row>> columns;

  std::vector<std::string> header() const {
    std::vector<std::string> names;
    for (const Column<Row>& c : columns) names.emplace_back(c.name);
    return names;
  }
};

// The one row of config.tsv.
struct ConfigRow {
  config_record values;
  int line = 0;
};

const TsvSchema<Route>& routes_schema();
const TsvSchema<Route>& rail_schema();
const TsvSchema<StopRow>& stops_schema();
const TsvSchema<PointRow>& points_schema();
const TsvSchema<RouteFacts>& facts_schema();
const TsvSchema<ConfigRow>& config_schema();
const TsvSchema<CityCode>& cities_schema();

// The rows of schema s's file in `dir`, in file order, each with its line number.
template <typename Row>
std::vector<Row> read_table(const std::string& dir, const TsvSchema<Row>& s) {
  const std::string path = dir + "/" + s.file;
  std::vector<Row> rows;
  for (const TsvRow& r : read_tsv(path, s.header())) {
    Row row{};
    row.line = r.line;
    for (size_t i = 0; i < s.columns.size(); ++i)
      s.columns[i].parse(row, Cell{r.fields[i], path, r.line, s.columns[i].name});
    rows.push_back(std::move(row));
  }
  return rows;
}

// Writes `rows` as schema s's file in `dir`, replacing it whole.
template <typename Row>
void write_table(const std::string& dir, const TsvSchema<Row>& s, const std::vector<Row>& rows) {
  std::vector<std::vector<std::string>> text;
  for (const Row& row : rows) {
    std::vector<std::string>& fields = text.emplace_back();
    for (const Column<Row>& c : s.columns) fields.push_back(c.format(row));
  }
  write_tsv(dir + "/" + s.file, s.header(), text);
}

}  // namespace pack
