#pragma once
// The shipped data as the tests read it themselves: the TSV files of data/ read anew (not by
// the packer), the network tables, the fixed rules of the subway-and-bus question, and the
// shipped trailer behind stand-in program bytes. For test files built with ZARNIP_DATA_DIR and
// ZARNIP_TRAILER.
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "quiz/program.h"
#include "trailer_fixture.h"
#include "transit/data_rules.h"
#include "transit/network_tables.h"
#include "transit/trailer_loaders.h"

struct Row {
  std::string file;
  int line;
  std::string text;  // what the row says about the stop
};

// What the TSV files of data/ say, read without the packer.
struct DataFiles {
  std::map<std::string, std::vector<Row>> bus_at;   // stop -> bus routes serving it
  std::map<std::string, std::vector<Row>> rail_at;  // stop -> commuter-rail lines serving it
  std::vector<std::pair<std::string, std::string>> points;  // name, stop
  std::vector<int> point_lines;
  std::set<std::string> stops;  // every stop name the routes use
  bool present = false;
};

inline std::vector<std::vector<std::string>> read_rows(const std::string& path,
                                                       std::vector<int>& lines) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    if (++line == 1) continue;  // the header
    std::vector<std::string> fields;
    std::string field;
    std::istringstream s(text);
    while (std::getline(s, field, '\t')) fields.push_back(field);
    rows.push_back(fields);
    lines.push_back(line);
  }
  return rows;
}

inline void read_routes(const std::string& dir, const char* file,
                        std::map<std::string, std::vector<Row>>& at, std::set<std::string>& stops) {
  std::vector<int> lines;
  const auto rows = read_rows(dir + "/" + file, lines);
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() < 2) continue;
    size_t from = 0;
    const std::string& list = rows[r][1];
    for (;;) {
      const size_t bar = list.find(" | ", from);
      const std::string stop =
          list.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
      at[stop].push_back({file, lines[r], "route " + rows[r][0]});
      stops.insert(stop);
      if (bar == std::string::npos) break;
      from = bar + 3;
    }
  }
}

inline DataFiles read_data_files() {
  DataFiles d;
  const std::string dir = ZARNIP_DATA_DIR;
  if (!std::filesystem::exists(dir + "/routes.tsv")) return d;
  d.present = true;
  read_routes(dir, "routes.tsv", d.bus_at, d.stops);
  read_routes(dir, "commuter_rail.tsv", d.rail_at, d.stops);
  for (const auto& row : read_rows(dir + "/points.tsv", d.point_lines))
    d.points.emplace_back(row.at(0), row.size() > 1 ? row[1] : "");
  return d;
}

inline const DataFiles& data_files() {
  static const DataFiles d = read_data_files();
  return d;
}

// The listed names of the subway-and-bus question, 1..18 (slot 0 unused).
inline const std::array<std::string, 19> listed = [] {
  std::array<std::string, 19> names;
  for (size_t k = 0; k < data_rules::listed_stops.size(); ++k)
    names[k + 1] = data_rules::listed_stops[k].name;
  return names;
}();
inline const std::set<std::string> always_both(data_rules::always_both.begin(),
                                               data_rules::always_both.end());

struct Tables {
  Transit t;
  Tables() { build_network_tables(t); }
  bool on_line(int n, const std::string& name) const {
    for (int s = 1; s <= t.lengthoflyne[n]; ++s)
      if (systm_name(t, n, s) == name) return true;
    return false;
  }
  bool subway(const std::string& name) const {
    for (int n = 1; n <= 8; ++n)
      if (on_line(n, name)) return true;
    return false;
  }
  // The B branch from Blandford Street to Colburne, where the cars run beside the buses.
  bool b_branch_street(const std::string& name) const {
    for (int s = 1; s <= t.lengthoflyne[data_rules::street_line]; ++s)
      if (data_rules::runs_in_street(data_rules::street_line, s) &&
          systm_name(t, data_rules::street_line, s) == name)
        return true;
    return false;
  }
};

inline const Tables& tables() {
  static const Tables t;
  return t;
}

// The answer that stands for listed name k when no record has it.
inline bool listed_fixed_both(int k) {
  return data_rules::listed_stops[static_cast<size_t>(k - 1)].both;
}

// Whether the subway-and-bus question must answer True for the stop called name, reached
// through a record of its own: its routes and the two fixed rules decide.
inline bool rules_say_both(const DataFiles& d, const std::string& name) {
  const Tables& tab = tables();
  return (tab.subway(name) && d.bus_at.count(name) > 0) || tab.b_branch_street(name) ||
         always_both.count(name) > 0;
}

// Whether the data make the stop called name both a subway stop and a bus stop.
inline bool data_says_both(const DataFiles& d, const std::string& name) {
  return tables().subway(name) && d.bus_at.count(name) > 0;
}

// True if some bus route or commuter-rail line of the data stops at name.
inline bool has_routes(const DataFiles& d, const std::string& name) {
  return d.bus_at.count(name) > 0 || d.rail_at.count(name) > 0;
}

// The shipped trailer behind five stand-in program bytes, as a fixture executable holds it.
inline std::vector<uint8_t> shipped_executable() {
  std::ifstream in(ZARNIP_TRAILER, std::ios::binary);
  std::vector<uint8_t> bytes{'\x7f', 'E', 'L', 'F', '\n'};
  bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return bytes;
}

// Builds the network tables and loads the bus-stop records of the executable at path, as
// start-up leaves them for the generators.
inline void load_shipped_routes(Program& p, const std::string& path) {
  build_network_tables(p.transit);
  use_executable(p, path);
  p.transit.bus_array = std::make_unique<bus_array_t>();
  load_route_data(p.transit);
}
