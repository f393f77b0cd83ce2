/*
 * Loads the tab-separated tables of one directory into a DataSet, refuses data that breaks a
 * packing rule, and puts the rows into canonical order. read_data_set drives it: it reads the
 * tables, then calls check_data_set, then sort_data_set, so a broken rule ends the run with a
 * DataError before a row moves. The checks depend on their order, because the city table and the
 * stop names fill a Known that the route and point checks look things up in. The bus and rail
 * files share one RouteTally, since their stop-route pairs go into a single block of fixed size.
 */
#include "data_reader.h"

#include <algorithm>
#include <map>
#include <set>

#include "route_order.h"
#include "subway_index.h"
#include "transit/data_rules.h"
#include "tsv_file.h"
#include "tsv_schema.h"

namespace pack {

namespace {

// The record count of block b, for the messages.
std::string records_text(const trailer::Block& b) { return std::to_string(b.records); }

std::string path_of(const std::string& dir, const char* file) { return dir + "/" + file; }

// Throws unless `name` can be stored and compared as the quiz does: 1 to 30 printable ASCII
// characters, lower case, no blank at either end (the subway-and-bus question trims and lowers
// what it reads, so such a name would never match itself), no "|" (it separates stops).
void check_name(const std::string& file, int line, const std::string& what,
                const std::string& name) {
  // Comes first because front() and back() further down are undefined on an empty string.
  if (name.empty()) throw DataError(file, line, "empty " + what);
  const std::string q = what + " " + quoted(name);
  if (name.size() > static_cast<size_t>(trailer::strbig_capacity))
    throw DataError(file, line,
                    q + " has " + std::to_string(name.size()) + " characters; at most " +
                        std::to_string(trailer::strbig_capacity) + " fit");
  for (char c : name) {
    // Where char is signed, a byte of 0x80 or more is negative and is caught by the first
    // comparison; where it is unsigned, the second one catches it. UTF-8 letters are therefore
    // refused on either kind of platform.
    if (c < 0x20 || c > 0x7E)
      throw DataError(file, line, q + " holds a character outside printable ASCII");
    if (c >= 'A' && c <= 'Z')
      throw DataError(file, line, q + " has upper-case letters; names are lower case");
    if (c == '|') throw DataError(file, line, q + " holds '|', which separates stops");
  }
  // Only the blank itself needs testing here, as the loop has already refused tabs and other
  // control characters.
  if (name.front() == ' ' || name.back() == ' ')
    throw DataError(file, line, q + " begins or ends with a blank");
}

// Throws unless `number` is 1 to `capacity` letters and digits.
void check_route_number(const std::string& file, int line, const std::string& number, int capacity,
                        const std::string& field) {
  // check_rail_number relies on this test: it reads the first character and calls substr(1), which
  // throws on an empty string.
  if (number.empty()) throw DataError(file, line, "empty route number");
  if (number.size() > static_cast<size_t>(capacity))
    throw DataError(file, line,
                    "route number " + quoted(number) + " has " + std::to_string(number.size()) +
                        " characters; " + field + " holds at most " + std::to_string(capacity));
  for (char c : number)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
      throw DataError(file, line,
                      "route number " + quoted(number) + " may hold only letters and digits");
}

// Sorts `v` by `before`; true when that changed the order.
template <typename T, typename Less>
bool sort_rows(std::vector<T>& v, Less before) {
  // Equal neighbours count as sorted, so a, a, b gives false and stays untouched, while b, a gives
  // true.
  if (std::is_sorted(v.begin(), v.end(), before)) return false;
  // Stable, so rows that compare equal keep the order they were read in and the result is the same
  // on each run.
  std::stable_sort(v.begin(), v.end(), before);
  return true;
}

// What the checks of the code table and of the stop names hand on to the later checks.
struct Known {
  // Both maps point into the vectors of the DataSet under check. The pointers hold only while
  // those vectors are neither resized nor sorted, so a Known must not outlive check_data_set.
  std::map<int, const CityCode*> city_by_code;
  std::map<std::string, const StopRow*> stop_rows;
};

// What the checks of the two route files gather across both.
struct RouteTally {
  // Filled from both files, so a number repeated in either one is found, and a stop counts as used
  // whichever file names it.
  std::set<std::string> route_numbers, used_stops;
  // One pair is one stop on one route: a route of 12 stops adds 12, and a stop shared by three
  // routes counts three times.
  int pairs = 0;
};

// The code table: codes and municipalities once each, one county per area.
void check_cities(const std::vector<CityCode>& cities, const std::string& path, Known& k) {
  std::map<int, std::string> county_of_area;
  std::set<std::string> municipalities;
  for (const CityCode& c : cities) {
    check_name(path, c.line, "municipality", c.municipality);
    check_name(path, c.line, "county", c.county);
    // emplace leaves the first entry in place when the key exists, so the error falls on the later
    // row.
    if (!k.city_by_code.emplace(c.city, &c).second)
      throw DataError(path, c.line, "city code " + std::to_string(c.city) + " is listed twice");
    if (!municipalities.insert(c.municipality).second)
      throw DataError(path, c.line, "municipality " + quoted(c.municipality) + " is listed twice");
    // The first row of an area fixes its county, and later rows are compared with that one. Area 5
    // with county "a" and then area 5 with county "b" throws on the second row; a repeat of "a"
    // passes.
    auto [it, fresh] = county_of_area.emplace(c.area, c.county);
    if (!fresh && it->second != c.county)
      throw DataError(path, c.line,
                      "area " + std::to_string(c.area) + " is " + quoted(it->second) +
                          " on an earlier row, not " + quoted(c.county));
  }
}

// The stop names: each once (one city code, one extra-stop slot), with a known city, and no
// more of them than the extra-stop slots.
void check_stops(const std::vector<StopRow>& stops, const std::string& path, Known& k) {
  const auto& subway = subway_stops();
  int extra_count = 0;
  for (const StopRow& s : stops) {
    check_name(path, s.line, "stop name", s.name);
    if (!k.stop_rows.emplace(s.name, &s).second)
      throw DataError(path, s.line, "stop " + quoted(s.name) + " is listed twice");
    // Needs the codes that check_cities gathered, so that check has to run first.
    if (!k.city_by_code.count(s.city))
      throw DataError(path, s.line,
                      "city code " + std::to_string(s.city) + " of " + quoted(s.name) +
                          " is not in cities.tsv");
    // The && keeps the counter still for subway stations: they may have a row here for their city
    // code but use up no extra-stop slot. The count rises before the comparison, so exactly as
    // many names as there are slots pass and the next one throws.
    if (!subway.count(s.name) && ++extra_count > trailer::extra_stops_block.records)
      throw DataError(path, s.line,
                      "more than " + records_text(trailer::extra_stops_block) +
                          " stops that are not subway stations; the extra-stops block holds " +
                          records_text(trailer::extra_stops_block));
  }
}

// Throws unless a commuter-rail line is numbered C1 to C17.
void check_rail_number(const std::string& path, const Route& r) {
  // For "C7" this is "7". "C" leaves it empty and "C07" starts with a zero, so both are refused,
  // which leaves one spelling for each line number.
  const std::string digits = r.number.substr(1);
  const bool numbered =
      r.number[0] == 'C' && !digits.empty() && digits[0] != '0' &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  // stoi runs only once the text is known to be digits, so it never sees letters. "C17" passes and
  // "C18" does not.
  if (!numbered || std::stoi(digits) > 17)
    throw DataError(path, r.line,
                    "commuter-rail line " + quoted(r.number) + " must be numbered C1 to C17");
}

// The routes of one file: numbers, their stops, and the running count of pairs.
void check_routes(const std::vector<Route>& routes, const std::string& path, bool rail,
                  const Known& k, RouteTally& tally) {
  const auto& subway = subway_stops();
  for (const Route& r : routes) {
    check_route_number(path, r.line, r.number, trailer::bus_no_capacity, "bus_no");
    if (!rail && is_commuter_route(r.number))
      throw DataError(path, r.line,
                      "bus route " + quoted(r.number) +
                          " begins with C; the quiz counts every such route as commuter rail");
    if (rail) check_rail_number(path, r);
    if (!tally.route_numbers.insert(r.number).second)
      throw DataError(path, r.line, "route " + quoted(r.number) + " is listed twice");
    if (r.stops.size() < 2)
      throw DataError(path, r.line, "route " + quoted(r.number) + " needs at least two stops");
    // Starts anew for each route: a stop may lie on many routes but only once on each, so no
    // stop-route pair is counted twice.
    std::set<std::string> seen;
    for (const std::string& s : r.stops) {
      check_name(path, r.line, "stop name", s);
      if (!seen.insert(s).second)
        throw DataError(path, r.line,
                        "stop " + quoted(s) + " comes twice on route " + quoted(r.number));
      // A subway station on a route needs a row in stops.tsv as well, since its city code comes
      // from there. The two messages tell a missing row from a name that is not known at all.
      if (!k.stop_rows.count(s)) {
        if (subway.count(s))
          throw DataError(
              path, r.line,
              "subway station " + quoted(s) + " has no row in stops.tsv (its city code)");
        throw DataError(
            path, r.line,
            "unknown stop " + quoted(s) + ": neither a subway station nor a name in stops.tsv");
      }
      tally.used_stops.insert(s);
    }
    // Added after the whole route has passed, so an overflow is reported at the first route that
    // does not fit. Too few pairs can only be seen after both files, in check_data_set.
    tally.pairs += static_cast<int>(r.stops.size());
    if (tally.pairs > trailer::bus_stops_block.records)
      throw DataError(path, r.line,
                      "more than " + records_text(trailer::bus_stops_block) +
                          " stop-route pairs up to route " + quoted(r.number) +
                          "; the bus-stop block holds exactly " +
                          records_text(trailer::bus_stops_block));
  }
}

// The points of interest: names the quiz can store and ask apart, at stops the quiz can name
// (a subway station, or a stop of the routes), and exactly as many as the block holds.
void check_points(const std::vector<PointRow>& points, const std::string& path, const Known& k) {
  const auto& subway = subway_stops();
  std::map<std::string, const PointRow*> asked;
  for (const PointRow& p : points) {
    check_name(path, p.line, "point name", p.name);
    check_name(path, p.line, "stop name", p.stop);
    // Both sources are needed: stop_rows holds just the stations that have a row in stops.tsv.
    if (subway.count(p.name) || k.stop_rows.count(p.name))
      throw DataError(path, p.line,
                      "point " + quoted(p.name) +
                          " has the name of a stop, so its question gives the "
                          "answer away");
    // Keyed by the form the question shows, not by the stored name. Two different names that turn
    // into the same question text would be indistinguishable to the player, so they clash here;
    // the stored names then decide which of the two messages fits.
    auto [it, fresh] = asked.emplace(data_rules::asked_point_name(p.name), &p);
    if (!fresh && it->second->name == p.name)
      throw DataError(path, p.line, "point " + quoted(p.name) + " is listed twice");
    if (!fresh)
      throw DataError(path, p.line,
                      "point " + quoted(p.name) + " is asked as " + quoted(it->first) + ", like " +
                          quoted(it->second->name) + " on line " +
                          std::to_string(it->second->line));
    // stop_rows can stand for the stops of the routes because check_data_set has already refused a
    // row that no route uses.
    if (!subway.count(p.stop) && !k.stop_rows.count(p.stop))
      throw DataError(path, p.line,
                      "stop " + quoted(p.stop) + " of " + quoted(p.name) +
                          " is neither a subway station nor a stop of the routes");
    // An empty result means the quiz has no fixed answer for this point, and any known stop will
    // do.
    const std::string rule(data_rules::fixed_point_stop(data_rules::asked_point_name(p.name)));
    if (!rule.empty() && p.stop != rule)
      throw DataError(path, p.line,
                      "point " + quoted(p.name) + " is always answered " + quoted(rule) +
                          " by the quiz, so its stop " + quoted(p.stop) + " would never show");
  }
  if (points.size() != static_cast<size_t>(trailer::points_block.records))
    throw DataError(path, points.empty() ? 0 : points.back().line,
                    std::to_string(points.size()) +
                        " points of interest; the points block holds exactly " +
                        records_text(trailer::points_block));
}

// The route facts: a route once each, a time between of at least a minute, as many rows as
// the bus-times block holds.
void check_facts(const std::vector<RouteFacts>& facts, const std::string& path) {
  std::set<std::string> fact_routes;
  for (const RouteFacts& f : facts) {
    // The limit is string3_capacity, not the bus_no_capacity of the route files, because the
    // number is stored in a different field.
    check_route_number(path, f.line, f.record.route_number, trailer::string3_capacity,
                       "route_number");
    if (!fact_routes.insert(f.record.route_number).second)
      throw DataError(path, f.line, "route " + quoted(f.record.route_number) + " is listed twice");
    if (f.record.time_between == 0)
      throw DataError(path, f.line, "time_between must be 1 or more minutes");
  }
  if (facts.size() != static_cast<size_t>(trailer::bus_times_block.records))
    throw DataError(path, facts.empty() ? 0 : facts.back().line,
                    std::to_string(facts.size()) + " routes; the bus-times block holds exactly " +
                        records_text(trailer::bus_times_block));
}

}  // namespace

// Returns the file names of the tables whose order changed, and an empty list when all were in
// order. Only rows move; the stops within a route keep their sequence.
std::vector<std::string> sort_data_set(DataSet& d) {
  std::vector<std::string> moved;
  auto by_route = [](const Route& a, const Route& b) { return route_before(a.number, b.number); };
  if (sort_rows(d.bus_routes, by_route)) moved.push_back(routes_file);
  if (sort_rows(d.rail_lines, by_route)) moved.push_back(rail_file);
  // Compares by byte value, so blanks and digits come before letters.
  if (sort_rows(d.stops, [](const StopRow& a, const StopRow& b) { return a.name < b.name; }))
    moved.push_back(stops_file);
  if (sort_rows(d.points, [](const PointRow& a, const PointRow& b) { return a.name < b.name; }))
    moved.push_back(points_file);
  // Uses the same route_before as the two route tables, so route numbers follow one ordering
  // throughout.
  if (sort_rows(d.facts, [](const RouteFacts& a, const RouteFacts& b) {
        return route_before(a.record.route_number, b.record.route_number);
      }))
    moved.push_back(facts_file);
  if (sort_rows(d.cities, [](const CityCode& a, const CityCode& b) { return a.city < b.city; }))
    moved.push_back(cities_file);
  return moved;
}

// Stops at the first broken rule by throwing DataError and leaves the data unchanged. It expects
// the rows in the order they were read, because "listed twice" blames the later row and the count
// errors name the last one.
void check_data_set(const DataSet& d, const std::string& dir) {
  Known k;
  check_cities(d.cities, path_of(dir, cities_file), k);
  check_stops(d.stops, path_of(dir, stops_file), k);
  RouteTally tally;
  const std::string rail_path = path_of(dir, rail_file);
  check_routes(d.bus_routes, path_of(dir, routes_file), false, k, tally);
  check_routes(d.rail_lines, rail_path, true, k, tally);
  if (tally.pairs != trailer::bus_stops_block.records) {
    const int last = d.rail_lines.empty() ? 0 : d.rail_lines.back().line;
    throw DataError(rail_path, last,
                    "only " + std::to_string(tally.pairs) +
                        " stop-route pairs in routes.tsv and commuter_rail.tsv; the bus-stop block "
                        "holds exactly " +
                        records_text(trailer::bus_stops_block));
  }
  // Has to wait until both route files are tallied, and has to precede check_points. With the
  // lookup in check_routes it makes the names in stops.tsv exactly the stops that the routes use.
  for (const StopRow& s : d.stops)
    if (!tally.used_stops.count(s.name))
      throw DataError(path_of(dir, stops_file), s.line,
                      "stop " + quoted(s.name) + " is used by no route");
  check_points(d.points, path_of(dir, points_file), k);
  check_facts(d.facts, path_of(dir, facts_file));
}

// Throws DataError on data that fails a check; `notes` may be null, and the rows are sorted all
// the same.
DataSet read_data_set(const std::string& dir, std::vector<std::string>* notes) {
  DataSet d;
  d.cities = read_table(dir, cities_schema());
  d.bus_routes = read_table(dir, routes_schema());
  d.rail_lines = read_table(dir, rail_schema());
  d.stops = read_table(dir, stops_schema());
  d.points = read_table(dir, points_schema());
  d.facts = read_table(dir, facts_schema());
  const std::vector<ConfigRow> config = read_table(dir, config_schema());
  if (config.size() != 1)
    throw DataError(path_of(dir, config_file), config.empty() ? 1 : config[1].line,
                    "needs exactly one row of five 0/1 values");
  d.config = config[0].values;
  // Comes before the sort so that the checks see the rows in the order they were read.
  check_data_set(d, dir);
  // The sort runs once, when the loop evaluates its range, and does not depend on `notes`. A
  // reordered table is no error; it only earns a note.
  for (const std::string& f : sort_data_set(d))
    if (notes)
      notes->push_back(path_of(dir, f.c_str()) +
                       ": rows were not in canonical order; packed in that order");
  return d;
}

}  // namespace pack
