#pragma once
// The shipped data as it stands in the TSV files of data/: what the packer reads and the
// unpacker writes back.
#include <cstdint>
#include <string>
#include <vector>

#include "transit/trailer_layout.h"

namespace pack {

// A bus route or a commuter-rail line: its number and its stops in travelling order.
struct Route {
  std::string number;
  std::vector<std::string> stops;
  int line = 0;  // line of the TSV file it came from (0 when unpacked)
};

// A stop name used by the routes, with the municipality it lies in (a city code).
struct StopRow {
  std::string name;
  int city = 0;
  int line = 0;
};

// A point of interest and the stop at which it lies.
struct PointRow {
  std::string name;
  std::string stop;
  int line = 0;
};

// Approximate service facts of one route, as the bus-times block holds them.
struct RouteFacts {
  bustime_record record;
  int line = 0;
};

// One row of the code table: a municipality's city code and the area (county) it belongs to.
struct CityCode {
  int city = 0;
  std::string municipality;
  int area = 0;
  std::string county;
  int line = 0;
};

struct DataSet {
  std::vector<Route> bus_routes;  // routes.tsv
  std::vector<Route> rail_lines;  // commuter_rail.tsv
  std::vector<StopRow> stops;     // stops.tsv
  std::vector<PointRow> points;   // points.tsv
  std::vector<RouteFacts> facts;  // route_facts.tsv
  config_record config;           // config.tsv
  std::vector<CityCode> cities;   // cities.tsv (code table; not carried by the trailer)
};

// The files of a data directory, in the order they are read.
inline constexpr const char* routes_file = "routes.tsv";
inline constexpr const char* rail_file = "commuter_rail.tsv";
inline constexpr const char* stops_file = "stops.tsv";
inline constexpr const char* points_file = "points.tsv";
inline constexpr const char* facts_file = "route_facts.tsv";
inline constexpr const char* config_file = "config.tsv";
inline constexpr const char* cities_file = "cities.tsv";

}  // namespace pack
