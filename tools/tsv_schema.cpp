#include "tsv_schema.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace pack {

namespace {

// A whole number from `lo` to `hi` written in decimal digits.
int parse_number(const Cell& c, const std::string& what, int lo, int hi) {
  const std::string& s = c.text;
  if (s.empty() || s.size() > 6 ||
      !std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    throw DataError(c.file, c.line, what + " " + quoted(s) + " is not a whole number");
  const int v = std::stoi(s);
  if (v < lo || v > hi)
    throw DataError(
        c.file, c.line,
        what + " " + s + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
  return v;
}

// A time of the service day, "HH:MM" with HH from 04 to 29 (after midnight counts on: 00:45 is
// "24:45"), stored as HHMM; "none" is 0 (no such trip).
int16_t parse_time(const Cell& c, const std::string& what) {
  const std::string& s = c.text;
  if (s == "none") return 0;
  const bool shape = s.size() == 5 && s[2] == ':' && std::all_of(s.begin(), s.end(), [](char ch) {
                       return (ch >= '0' && ch <= '9') || ch == ':';
                     });
  if (!shape) throw DataError(c.file, c.line, what + " " + quoted(s) + " is not HH:MM or none");
  const int hh = std::stoi(s.substr(0, 2)), mm = std::stoi(s.substr(3, 2));
  if (hh < 4 || hh > 29 || mm > 59)
    throw DataError(c.file, c.line,
                    what + " " + s + " is outside 04:00 to 29:59 (write 00:45 as 24:45)");
  return static_cast<int16_t>(hh * 100 + mm);
}

// A service-day time as the files write it: "HH:MM", or "none" for 0.
std::string time_text(int16_t v) {
  if (v == 0) return "none";
  char buf[16];
  // Undoes the packing of parse_time: 2445 gives 24 and 45, so "24:45", and 400 is padded to
  // "04:00".
  std::snprintf(buf, sizeof buf, "%02d:%02d", v / 100, v % 100);
  return buf;
}

// "yes" 1 or "no" 0.
uint8_t parse_yes_no(const Cell& c, const std::string& what) {
  if (c.text == "yes") return 1;
  if (c.text == "no") return 0;
  throw DataError(c.file, c.line, what + " " + quoted(c.text) + " is neither yes nor no");
}

// The wheelchair byte's words, by its value.
constexpr std::array<const char*, 3> wheelchair_words{"no", "yes", "unknown"};

uint8_t parse_wheelchair(const Cell& c) {
  for (size_t v = 0; v < wheelchair_words.size(); ++v)
    if (c.text == wheelchair_words[v]) return static_cast<uint8_t>(v);
  throw DataError(c.file, c.line, "wheelchair " + quoted(c.text) + " is not yes, no or unknown");
}

std::string wheelchair_text(uint8_t v) {
  // A value past the list is shown as its last word, "unknown", and so never indexes outside the
  // array.
  return wheelchair_words[std::min<size_t>(v, wheelchair_words.size() - 1)];
}

// The stops of a route, separated by " | ".
constexpr std::string_view stop_separator = " | ";

// Always returns at least one entry. "a | b" gives "a" and "b"; an empty field gives one empty
// name, and a separator at the end gives an empty last name. Empty names are not refused here.
std::vector<std::string> split_stops(const std::string& field) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t bar = field.find(stop_separator, from);
    out.push_back(field.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) return out;
    // Skips all three characters of the separator: in "a | b" it is found at 1 and the next name
    // starts at 4.
    from = bar + stop_separator.size();
  }
}

std::string stops_text(const Route& r) {
  std::string s;
  for (const std::string& name : r.stops)
    s += (s.empty() ? "" : std::string(stop_separator)) + name;
  return s;
}

// The columns of both route files.
std::vector<Column<Route>> route_columns() {
  // The route number is taken as plain text, since numbers such as "34E" or "CT1" are not whole
  // numbers.
  return {
      {"route", [](Route& r, const Cell& c) { r.number = c.text; },
       [](const Route& r) { return r.number; }},
      {"stops", [](Route& r, const Cell& c) { r.stops = split_stops(c.text); }, stops_text},
  };
}

// A column of one of config.tsv's five Booleans, written 0 or 1.
template <uint8_t config_record::*Flag>
Column<ConfigRow> flag_column(const char* name) {
  // The flag is a template argument, so the two lambdas capture nothing and each Boolean gets a
  // pair of functions of its own.
  return {name,
          [](ConfigRow& r, const Cell& c) {
            // c.column puts the column's name into the error message, so one parser serves all
            // five flags.
            r.values.*Flag = static_cast<uint8_t>(parse_number(c, c.column, 0, 1));
          },
          [](const ConfigRow& r) { return std::to_string(r.values.*Flag); }};
}

}  // namespace

const TsvSchema<Route>& routes_schema() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference. The other schemas work the same way.
  static const TsvSchema<Route> s{routes_file, route_columns()};
  return s;
}

const TsvSchema<Route>& rail_schema() {
  // Same columns as the bus routes; only the file differs.
  static const TsvSchema<Route> s{rail_file, route_columns()};
  return s;
}

const TsvSchema<StopRow>& stops_schema() {
  // City codes stop at 255 because the trailer builder narrows them to one byte.
  static const TsvSchema<StopRow> s{
      stops_file,
      {
          {"name", [](StopRow& r, const Cell& c) { r.name = c.text; },
           [](const StopRow& r) { return r.name; }},
          {"city", [](StopRow& r, const Cell& c) { r.city = parse_number(c, "city code", 1, 255); },
           [](const StopRow& r) { return std::to_string(r.city); }},
      }};
  return s;
}

const TsvSchema<PointRow>& points_schema() {
  // Both cells are stored as they come; whether the stop exists is not checked here.
  static const TsvSchema<PointRow> s{
      points_file,
      {
          {"name", [](PointRow& r, const Cell& c) { r.name = c.text; },
           [](const PointRow& r) { return r.name; }},
          {"stop", [](PointRow& r, const Cell& c) { r.stop = c.text; },
           [](const PointRow& r) { return r.stop; }},
      }};
  return s;
}

const TsvSchema<RouteFacts>& facts_schema() {
  // The cells go straight into the record that the trailer builder encodes, so the values here are
  // already in their stored form: times as HHMM, yes and no as 1 and 0.
  static const TsvSchema<RouteFacts> s{
      facts_file,
      {
          {"route", [](RouteFacts& r, const Cell& c) { r.record.route_number = c.text; },
           [](const RouteFacts& r) { return r.record.route_number; }},
          {"last_bus",
           [](RouteFacts& r, const Cell& c) { r.record.last_bus = parse_time(c, "last_bus"); },
           [](const RouteFacts& r) { return time_text(r.record.last_bus); }},
          {"last_sat_bus",
           [](RouteFacts& r, const Cell& c) {
             // Uses the same form as last_bus, so "none" is stored as 0 here too.
             r.record.last_sat_bus = parse_time(c, "last_sat_bus");
           },
           [](const RouteFacts& r) { return time_text(r.record.last_sat_bus); }},
          {"sat_sun",
           [](RouteFacts& r, const Cell& c) { r.record.sat_sun = parse_yes_no(c, "sat_sun"); },
           [](const RouteFacts& r) { return std::string(r.record.sat_sun ? "yes" : "no"); }},
          {"time_between",
           [](RouteFacts& r, const Cell& c) {
             // The range is that of the byte it is stored in, so the cast loses nothing.
             r.record.time_between = static_cast<uint8_t>(parse_number(c, "time_between", 0, 255));
           },
           [](const RouteFacts& r) { return std::to_string(r.record.time_between); }},
          {"wheelchair",
           [](RouteFacts& r, const Cell& c) { r.record.wheelchair = parse_wheelchair(c); },
           [](const RouteFacts& r) { return wheelchair_text(r.record.wheelchair); }},
      }};
  return s;
}

const TsvSchema<ConfigRow>& config_schema() {
  // Each flag is tied to its field by the template argument and to its column by the string; the
  // two must be kept in step by hand.
  static const TsvSchema<ConfigRow> s{
      config_file,
      {flag_column<&config_record::color>("color"), flag_column<&config_record::daytime>("daytime"),
       flag_column<&config_record::weekday>("weekday"),
       flag_column<&config_record::saturday>("saturday"),
       flag_column<&config_record::sunday>("sunday")}};
  return s;
}

const TsvSchema<CityCode>& cities_schema() {
  // The area has the same range as the city code because the builder writes it to a single byte
  // too. Municipality and county are kept as plain text and do not go into the trailer.
  static const TsvSchema<CityCode> s{
      cities_file,
      {
          {"city",
           [](CityCode& r, const Cell& c) { r.city = parse_number(c, "city code", 1, 255); },
           [](const CityCode& r) { return std::to_string(r.city); }},
          {"municipality", [](CityCode& r, const Cell& c) { r.municipality = c.text; },
           [](const CityCode& r) { return r.municipality; }},
          {"area",
           [](CityCode& r, const Cell& c) { r.area = parse_number(c, "area code", 1, 255); },
           [](const CityCode& r) { return std::to_string(r.area); }},
          {"county", [](CityCode& r, const Cell& c) { r.county = c.text; },
           [](const CityCode& r) { return r.county; }},
      }};
  return s;
}

}  // namespace pack
