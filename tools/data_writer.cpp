#include "data_writer.h"

#include <cstdio>

#include "tsv_file.h"

namespace pack {

namespace {

// A service-day time as the TSV files write it: "HH:MM", or "none" for 0.
std::string time_text(int16_t v) {
  if (v == 0) return "none";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", v / 100, v % 100);
  return buf;
}

// The stops field of a route.
std::string stops_text(const Route& r) {
  std::string s;
  for (const std::string& name : r.stops) s += (s.empty() ? "" : " | ") + name;
  return s;
}

// Writes routes.tsv or commuter_rail.tsv.
void write_routes(const std::vector<Route>& routes, const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  for (const Route& r : routes) rows.push_back({r.number, stops_text(r)});
  write_tsv(path, {"route", "stops"}, rows);
}

}  // namespace

void write_data_set(const DataSet& d, const std::string& dir) {
  write_routes(d.bus_routes, dir + "/" + routes_file);
  write_routes(d.rail_lines, dir + "/" + rail_file);

  std::vector<std::vector<std::string>> rows;
  for (const StopRow& s : d.stops) rows.push_back({s.name, std::to_string(s.city)});
  write_tsv(dir + "/" + stops_file, {"name", "city"}, rows);

  rows.clear();
  for (const PointRow& p : d.points) rows.push_back({p.name, p.stop});
  write_tsv(dir + "/" + points_file, {"name", "stop"}, rows);

  rows.clear();
  static const char* const wheelchair[] = {"no", "yes", "unknown"};
  for (const RouteFacts& f : d.facts) {
    const bustime_record& r = f.record;
    rows.push_back({r.route_number, time_text(r.last_bus), time_text(r.last_sat_bus),
                    r.sat_sun ? "yes" : "no", std::to_string(r.time_between),
                    wheelchair[r.wheelchair > 2 ? 2 : r.wheelchair]});
  }
  write_tsv(dir + "/" + facts_file,
            {"route", "last_bus", "last_sat_bus", "sat_sun", "time_between", "wheelchair"}, rows);

  const config_record& c = d.config;
  write_tsv(dir + "/" + config_file, {"color", "daytime", "weekday", "saturday", "sunday"},
            {{std::to_string(c.color), std::to_string(c.daytime), std::to_string(c.weekday),
              std::to_string(c.saturday), std::to_string(c.sunday)}});
}

}  // namespace pack
