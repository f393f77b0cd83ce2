#include "trailer_unpacker.h"

#include <algorithm>
#include <map>

#include "data_reader.h"
#include "subway_index.h"
#include "trailer_builder.h"
#include "tsv_file.h"

namespace pack {

namespace {

using Trailer = std::vector<uint8_t>;

// Throws the fault of record k (counted from 0) of a block.
[[noreturn]] void record_fault(const std::string& source, const std::string& block, size_t k,
                               const std::string& why) {
  // Callers count records from 0, messages from 1.
  throw DataError(source, 0, block + " record " + std::to_string(k + 1) + ": " + why);
}

size_t records_of(const trailer::Block& b) { return static_cast<size_t>(b.records); }

// Little-endian fields of an ELF header at `at`, of `width` bytes.
uint64_t le_field(const std::string& bytes, size_t at, size_t width) {
  uint64_t v = 0;
  // Goes from the highest byte down: the bytes 34 12 (hex) give 0x12, then 0x1234. The cast keeps
  // bytes from 0x80 up from being sign-extended. The caller must have checked that the field lies
  // inside the bytes.
  for (size_t i = width; i-- > 0;) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// Where a little-endian ELF file's own contents end: after its section header table or its last
// loaded segment, whichever lies further. 0 when the bytes are no such ELF file.
uint64_t elf_end(const std::string& bytes) {
  // 64 bytes is the size of the larger, 64-bit ELF header, so the header reads below stay in
  // bounds. Byte 5 is the data encoding, where 1 means little-endian.
  if (bytes.size() < 64 ||
      bytes.compare(0, 4,
                    "\x7f"
                    "ELF") != 0 ||
      bytes[5] != 1)
    return 0;
  // Byte 4 is the class, 2 for 64-bit. It decides both the width of file offsets and where each
  // header field lies.
  const bool wide = bytes[4] == 2;
  const size_t w = wide ? 8 : 4;
  const uint64_t phoff = le_field(bytes, wide ? 32 : 28, w);
  const uint64_t shoff = le_field(bytes, wide ? 40 : 32, w);
  const uint64_t phentsize = le_field(bytes, wide ? 54 : 42, 2);
  const uint64_t phnum = le_field(bytes, wide ? 56 : 44, 2);
  const uint64_t shentsize = le_field(bytes, wide ? 58 : 46, 2);
  const uint64_t shnum = le_field(bytes, wide ? 60 : 48, 2);
  // A table at 10000 with 30 entries of 64 bytes ends at 11920.
  uint64_t end = shoff + shnum * shentsize;
  for (uint64_t i = 0; i < phnum; ++i) {
    const uint64_t ph = phoff + i * phentsize;
    // Checked before the entry is read: the fields used end at byte 40 of a 64-bit entry and byte
    // 20 of a 32-bit one. A table running past the end makes the whole file count as no ELF file.
    if (ph + (wide ? 48 : 32) > bytes.size()) return 0;
    const uint64_t offset = le_field(bytes, ph + (wide ? 8 : 4), w);
    const uint64_t filesz = le_field(bytes, ph + (wide ? 32 : 16), w);
    end = std::max(end, offset + filesz);
  }
  return end;
}

// The bus-times block: the facts of each route.
void unpack_bus_times(const Trailer& t, const std::string& source, DataSet& d) {
  for (size_t k = 0; k < records_of(trailer::bus_times_block); ++k) {
    const bustime_record r =
        decode_record<bustime_record>(record_in(t, trailer::bus_times_block, k));
    // 0 means no such trip. Otherwise the value is HHMM on the service day: 2445 passes, while
    // 2460 fails because its minutes are 60.
    for (int16_t v : {r.last_bus, r.last_sat_bus})
      if (v != 0 && (v < 400 || v > 2959 || v % 100 > 59))
        record_fault(source, "bus-times", k, "a time that is not HH:MM");
    if (r.sat_sun > 1) record_fault(source, "bus-times", k, "sat_sun is not 0 or 1");
    if (r.wheelchair > 2) record_fault(source, "bus-times", k, "wheelchair is not 0, 1 or 2");
    d.facts.push_back({r, 0});
  }
}

// The points block: each point of interest and its stop.
void unpack_points(const Trailer& t, const std::string& source, DataSet& d) {
  for (size_t k = 0; k < records_of(trailer::points_block); ++k) {
    const newinterestrecordtype p =
        decode_record<newinterestrecordtype>(record_in(t, trailer::points_block, k));
    // These two fields have no column in the points file, so a record with other values could not
    // be packed again to the same bytes.
    if (p.index != trailer::stored_point_index || p.logical_i != trailer::stored_point_logical_i)
      record_fault(source, "points", k,
                   "index and logical_i are not " + std::to_string(trailer::stored_point_index) +
                       " and " + std::to_string(trailer::stored_point_logical_i));
    d.points.push_back({p.newinfo, p.stop, 0});
  }
}

// The stops of every route by their place along it, and the city code of each stop, from the
// bus-stop and city blocks (with the extra stops' names).
struct RoutePlaces {
  // Route number, then place, then stop name. The inner map sorts by place, so the records may
  // come in whatever order they like.
  std::map<std::string, std::map<int, std::string>> route_stops;
  std::map<std::string, int> city_of;
};

RoutePlaces unpack_bus_stops(const Trailer& t, const std::string& source) {
  std::vector<std::string> extra;
  for (size_t k = 0; k < records_of(trailer::extra_stops_block); ++k)
    extra.push_back(
        decode_record<extra_bus_record_type>(record_in(t, trailer::extra_stops_block, k)).name);
  std::vector<bool> extra_used(extra.size(), false);

  RoutePlaces out;
  for (size_t k = 0; k < records_of(trailer::bus_stops_block); ++k) {
    const bus_array_record r =
        decode_record<bus_array_record>(record_in(t, trailer::bus_stops_block, k));
    const city_data_record_type c =
        decode_record<city_data_record_type>(record_in(t, trailer::city_block, k));
    std::string name;
    if (r.lyne >= 1 && r.lyne <= 8) {
      name = subway_name(r.lyne, r.stop);
      if (name.empty())
        record_fault(
            source, "bus-stop", k,
            "no subway stop " + std::to_string(r.stop) + " on line " + std::to_string(r.lyne));
    } else if (r.lyne == 9) {
      if (r.stop < 1 || r.stop > extra.size() || extra[r.stop - 1].empty())
        record_fault(source, "bus-stop", k,
                     "extra stop " + std::to_string(r.stop) + " is empty or missing");
      name = extra[r.stop - 1];
      extra_used[r.stop - 1] = true;
    } else {
      record_fault(source, "bus-stop", k,
                   "lyne " + std::to_string(r.lyne) + " is neither 1 to 8 nor 9");
    }
    if (r.bus_no.empty()) record_fault(source, "bus-stop", k, "empty route number");
    if (!out.route_stops[r.bus_no].emplace(r.bus_place, name).second)
      record_fault(
          source, "bus-stop", k,
          "route " + quoted(r.bus_no) + " has place " + std::to_string(r.bus_place) + " twice");
    auto [it, fresh] = out.city_of.emplace(name, c.city);
    if (!fresh && it->second != c.city)
      record_fault(source, "city", k, "records of " + quoted(name) + " disagree on the city code");
  }
  for (size_t k = 0; k < extra.size(); ++k)
    if (!extra[k].empty() && !extra_used[k])
      record_fault(source, "extra-stops", k, quoted(extra[k]) + " is used by no bus-stop record");
  return out;
}

// The routes and stops of the TSV files from the places of the bus-stop records; every route's
// places must run 1, 2, 3 ... without a gap.
void add_routes_and_stops(const RoutePlaces& places, const std::string& source, DataSet& d) {
  for (const auto& [number, stops] : places.route_stops) {
    Route r{number, {}, 0};
    int expect = 1;
    for (const auto& [place, name] : stops) {
      if (place != expect)
        throw DataError(
            source, 0,
            "route " + quoted(number) + " has no stop at place " + std::to_string(expect));
      r.stops.push_back(name);
      ++expect;
    }
    (is_commuter_route(number) ? d.rail_lines : d.bus_routes).push_back(std::move(r));
  }
  for (const auto& [name, city] : places.city_of) d.stops.push_back({name, city, 0});
}

}  // namespace

std::vector<uint8_t> trailer_of(const std::string& bytes, const std::string& source) {
  const size_t n = static_cast<size_t>(trailer::trailer_size);
  if (bytes.size() < n)
    throw DataError(source, 0,
                    "holds " + std::to_string(bytes.size()) + " bytes, fewer than the trailer's " +
                        std::to_string(trailer::trailer_size));
  // A program that ends where its own contents end carries no trailer (strip drops it).
  const uint64_t end = elf_end(bytes);
  // An end of 0 means no ELF file, as with a bare trailer, and skips this check. A program whose
  // contents end at 50000 is refused at 50000 bytes but passes at 94955, with its trailer
  // attached.
  if (end != 0 && bytes.size() <= end)
    throw DataError(source, 0,
                    "has no trailer: the program ends where its own contents end (was it "
                    "stripped after the trailer was attached?)");
  return std::vector<uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(n), bytes.end());
}

DataSet unpack_trailer(const std::vector<uint8_t>& t, const std::string& source) {
  // Must come first: the decoders below take their records at fixed places in the buffer.
  if (t.size() != static_cast<size_t>(trailer::trailer_size))
    throw DataError(source, 0,
                    "a trailer is exactly " + std::to_string(trailer::trailer_size) + " bytes");
  DataSet d;
  d.config = decode_record<config_record>(record_in(t, trailer::config_block, 0));
  unpack_bus_times(t, source, d);
  unpack_points(t, source, d);
  // The bus-stop records are all read and checked before a single route or stop is added.
  add_routes_and_stops(unpack_bus_stops(t, source), source, d);
  sort_data_set(d);
  return d;
}

}  // namespace pack
