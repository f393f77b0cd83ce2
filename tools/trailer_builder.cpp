#include "trailer_builder.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <string>

#include "route_order.h"
#include "subway_index.h"

namespace pack {

namespace {

// One (stop, route) pair before the records are numbered.
struct Pair {
  std::string name;
  const Route* route = nullptr;
  size_t place = 0;  // 0-based position along the route
  bus_array_record rec;
  city_data_record_type city;
};

// Bus times, in ascending byte order of the route number.
void encode_bus_times(const DataSet& d, std::vector<uint8_t>& t) {
  std::vector<const RouteFacts*> facts;
  for (const RouteFacts& f : d.facts) facts.push_back(&f);
  std::stable_sort(facts.begin(), facts.end(), [](const RouteFacts* a, const RouteFacts* b) {
    return a->record.route_number < b->record.route_number;
  });
  for (size_t k = 0; k < facts.size(); ++k)
    encode_record(facts[k]->record, record_in(t, trailer::bus_times_block, k));
}

// Points in their file order; the index lists them in alphabetical order of their names.
void encode_points(const DataSet& d, std::vector<uint8_t>& t) {
  for (size_t k = 0; k < d.points.size(); ++k)
    encode_record(newinterestrecordtype{d.points[k].name, d.points[k].stop},
                  record_in(t, trailer::points_block, k));
  std::vector<size_t> by_name(d.points.size());
  std::iota(by_name.begin(), by_name.end(), size_t{0});
  std::stable_sort(by_name.begin(), by_name.end(),
                   [&](size_t a, size_t b) { return d.points[a].name < d.points[b].name; });
  for (size_t i = 0; i < by_name.size(); ++i)
    encode_record(pointkey_record{static_cast<int16_t>(by_name[i] + 1)},
                  record_in(t, trailer::points_index_block, i));
}

// Extra stops: the stops that are no subway station, numbered in name order. Returns each
// one's number.
std::map<std::string, int> encode_extra_stops(const DataSet& d, std::vector<uint8_t>& t) {
  const auto& subway = subway_stops();
  std::vector<const StopRow*> stops;
  for (const StopRow& s : d.stops) stops.push_back(&s);
  std::stable_sort(stops.begin(), stops.end(),
                   [](const StopRow* a, const StopRow* b) { return a->name < b->name; });
  std::map<std::string, int> extra_number;
  for (const StopRow* s : stops) {
    if (subway.count(s->name)) continue;
    const int k = static_cast<int>(extra_number.size()) + 1;
    extra_number[s->name] = k;
    encode_record(extra_bus_record_type{s->name},
                  record_in(t, trailer::extra_stops_block, static_cast<size_t>(k - 1)));
  }
  return extra_number;
}

// One pair per stop of each route, with every field but next_stop, sorted by stop name and
// the routes of one stop in route order.
std::vector<Pair> sorted_pairs(const DataSet& d, const std::map<std::string, int>& extra_number) {
  const auto& subway = subway_stops();
  std::map<std::string, int> city_of;
  for (const StopRow& s : d.stops) city_of[s.name] = s.city;
  std::map<int, int> area_of;
  for (const CityCode& c : d.cities) area_of[c.city] = c.area;

  std::vector<Pair> pairs;
  for (const auto* routes : {&d.bus_routes, &d.rail_lines})
    for (const Route& r : *routes)
      for (size_t i = 0; i < r.stops.size(); ++i) {
        Pair p;
        p.name = r.stops[i];
        p.route = &r;
        p.place = i;
        const auto sub = subway.find(p.name);
        p.rec.lyne = static_cast<uint16_t>(sub != subway.end() ? sub->second.lyne : 9);
        p.rec.stop =
            static_cast<uint16_t>(sub != subway.end() ? sub->second.stop : extra_number.at(p.name));
        p.rec.bus_no = r.number;
        p.rec.bus_place = static_cast<uint8_t>(i + 1);
        p.rec.bus_subway_stop = p.rec.lyne <= 8 ? 1 : 0;
        p.rec.bus_ends = i == 0 ? 's' : (i + 1 == r.stops.size() ? 'e' : 'm');
        const int city = city_of.at(p.name);
        p.city = {static_cast<uint8_t>(area_of.at(city)), static_cast<uint8_t>(city)};
        pairs.push_back(std::move(p));
      }
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
    if (a.name != b.name) return a.name < b.name;
    return route_before(a.route->number, b.route->number);
  });
  return pairs;
}

// The bus-stop and city records. next_stop: the record of the next stop along the route; the
// last stop's record points back to the record of the stop before it.
void encode_bus_stops(std::vector<Pair> pairs, std::vector<uint8_t>& t) {
  std::map<std::pair<const Route*, size_t>, size_t> record_of;
  for (size_t k = 0; k < pairs.size(); ++k) record_of[{pairs[k].route, pairs[k].place}] = k + 1;
  for (size_t k = 0; k < pairs.size(); ++k) {
    Pair& p = pairs[k];
    const size_t next = p.place + 1 < p.route->stops.size() ? p.place + 1 : p.place - 1;
    p.rec.next_stop = static_cast<int16_t>(record_of.at({p.route, next}));
    encode_record(p.rec, record_in(t, trailer::bus_stops_block, k));
    encode_record(p.city, record_in(t, trailer::city_block, k));
  }
}

}  // namespace

std::vector<uint8_t> build_trailer(const DataSet& d) {
  std::vector<uint8_t> t(static_cast<size_t>(trailer::trailer_size), 0);
  encode_record(d.config, record_in(t, trailer::config_block, 0));
  encode_bus_times(d, t);
  encode_points(d, t);
  encode_bus_stops(sorted_pairs(d, encode_extra_stops(d, t)), t);
  return t;
}

}  // namespace pack
