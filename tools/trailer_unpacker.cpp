#include "trailer_unpacker.h"

#include <algorithm>
#include <map>

#include "data_reader.h"
#include "subway_index.h"
#include "trailer_builder.h"
#include "tsv_file.h"

namespace pack {

std::vector<uint8_t> trailer_of(const std::string& bytes, const std::string& source) {
  const size_t n = static_cast<size_t>(trailer::trailer_size);
  if (bytes.size() < n)
    throw DataError(
        source, 0,
        "holds " + std::to_string(bytes.size()) + " bytes, fewer than the trailer's 44955");
  return std::vector<uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(n), bytes.end());
}

DataSet unpack_trailer(const std::vector<uint8_t>& t, const std::string& source) {
  if (t.size() != static_cast<size_t>(trailer::trailer_size))
    throw DataError(source, 0, "a trailer is exactly 44955 bytes");
  auto fail = [&](const std::string& block, size_t k, const std::string& why) {
    throw DataError(source, 0, block + " record " + std::to_string(k + 1) + ": " + why);
  };
  DataSet d;
  d.config = decode_config(t.data());

  for (size_t k = 0; k < static_cast<size_t>(trailer::bus_times_block.records); ++k) {
    const bustime_record r = decode_bustime(&t[block_start(trailer::bus_times_block) + k * 11]);
    for (int16_t v : {r.last_bus, r.last_sat_bus})
      if (v != 0 && (v < 400 || v > 2959 || v % 100 > 59))
        fail("bus-times", k, "a time that is not HH:MM");
    if (r.sat_sun > 1) fail("bus-times", k, "sat_sun is not 0 or 1");
    if (r.wheelchair > 2) fail("bus-times", k, "wheelchair is not 0, 1 or 2");
    d.facts.push_back({r, 0});
  }

  for (size_t k = 0; k < static_cast<size_t>(trailer::points_block.records); ++k) {
    const newinterestrecordtype p = decode_point(&t[block_start(trailer::points_block) + k * 66]);
    if (p.index != 33 || p.logical_i != 4212)
      fail("points", k, "index and logical_i are not 33 and 4212");
    d.points.push_back({p.newinfo, p.stop, 0});
  }

  std::vector<std::string> extra;
  for (size_t k = 0; k < static_cast<size_t>(trailer::extra_stops_block.records); ++k)
    extra.push_back(decode_extra_stop(&t[block_start(trailer::extra_stops_block) + k * 31]).name);
  std::vector<bool> extra_used(extra.size(), false);

  // The records of each route, by their place along it; the city code of each stop.
  std::map<std::string, std::map<int, std::string>> route_stops;
  std::map<std::string, int> city_of;
  for (size_t k = 0; k < static_cast<size_t>(trailer::bus_stops_block.records); ++k) {
    const bus_array_record r = decode_bus_stop(&t[block_start(trailer::bus_stops_block) + k * 14]);
    const city_data_record_type c = decode_city(&t[block_start(trailer::city_block) + k * 2]);
    std::string name;
    if (r.lyne >= 1 && r.lyne <= 8) {
      name = subway_name(r.lyne, r.stop);
      if (name.empty())
        fail("bus-stop", k,
             "no subway stop " + std::to_string(r.stop) + " on line " + std::to_string(r.lyne));
    } else if (r.lyne == 9) {
      if (r.stop < 1 || r.stop > extra.size() || extra[r.stop - 1].empty())
        fail("bus-stop", k, "extra stop " + std::to_string(r.stop) + " is empty or missing");
      name = extra[r.stop - 1];
      extra_used[r.stop - 1] = true;
    } else {
      fail("bus-stop", k, "lyne " + std::to_string(r.lyne) + " is neither 1 to 8 nor 9");
    }
    if (r.bus_no.empty()) fail("bus-stop", k, "empty route number");
    if (!route_stops[r.bus_no].emplace(r.bus_place, name).second)
      fail("bus-stop", k,
           "route '" + r.bus_no + "' has place " + std::to_string(r.bus_place) + " twice");
    auto [it, fresh] = city_of.emplace(name, c.city);
    if (!fresh && it->second != c.city)
      fail("city", k, "records of '" + name + "' disagree on the city code");
  }
  for (size_t k = 0; k < extra.size(); ++k)
    if (!extra[k].empty() && !extra_used[k])
      fail("extra-stops", k, "'" + extra[k] + "' is used by no bus-stop record");

  for (const auto& [number, places] : route_stops) {
    Route r{number, {}, 0};
    int expect = 1;
    for (const auto& [place, name] : places) {
      if (place != expect)
        throw DataError(source, 0,
                        "route '" + number + "' has no stop at place " + std::to_string(expect));
      r.stops.push_back(name);
      ++expect;
    }
    (is_commuter_route(number) ? d.rail_lines : d.bus_routes).push_back(std::move(r));
  }
  for (const auto& [name, city] : city_of) d.stops.push_back({name, city, 0});

  sort_data_set(d);
  return d;
}

}  // namespace pack
