#pragma once
// The 44,955-byte trailer at the end of the executable: where each block lies, measured from the
// end of the file, and how its records are encoded. Shared by the loaders and the packer.
#include <cstdint>
#include <string>
#include <string_view>

namespace trailer {

struct Block {
  int32_t distance;     // from the end of the file to the block's first byte
  int32_t size;         // bytes
  int32_t record_size;  // bytes per record
  int32_t records;      // exact record count of the shipped block
};

constexpr int32_t config_offset = 44955;
constexpr int32_t config_size = 5;
constexpr Block bus_times_block{44950, 2046, 11, 186};
constexpr Block points_block{42904, 17292, 66, 262};
constexpr Block extra_stops_block{25612, 11904, 31, 384};
constexpr Block city_block{13708, 1648, 2, 824};
constexpr Block bus_stops_block{12060, 11536, 14, 824};
constexpr Block points_index_block{524, 524, 2, 262};
constexpr int32_t trailer_size = config_offset;

static_assert(config_offset - config_size == bus_times_block.distance);
static_assert(bus_times_block.distance - bus_times_block.size == points_block.distance);
static_assert(points_block.distance - points_block.size == extra_stops_block.distance);
static_assert(extra_stops_block.distance - extra_stops_block.size == city_block.distance);
static_assert(city_block.distance - city_block.size == bus_stops_block.distance);
static_assert(bus_stops_block.distance - bus_stops_block.size == points_index_block.distance);
static_assert(points_index_block.distance == points_index_block.size);

// String capacities of the record fields.
constexpr int strbig_capacity = 30;
constexpr int bus_no_capacity = 4;
constexpr int string3_capacity = 3;

}  // namespace trailer

// Five Booleans, kept as the bytes read so that bytes 1 to 4 go back unchanged.
struct config_record {
  uint8_t color = 0, daytime = 0, weekday = 0, saturday = 0, sunday = 0;
  friend bool operator==(const config_record&, const config_record&) = default;
};

struct bustime_record {
  std::string route_number;  // string3
  int16_t last_bus = 0;
  int16_t last_sat_bus = 0;
  uint8_t sat_sun = 0;  // Boolean
  uint8_t time_between = 0;
  uint8_t wheelchair = 0;
  friend bool operator==(const bustime_record&, const bustime_record&) = default;
};

struct newinterestrecordtype {
  std::string newinfo;  // strbig: the place, lower case
  std::string stop;     // strbig: the stop it lies at
  int16_t index = 33;
  int16_t logical_i = 4212;
  friend bool operator==(const newinterestrecordtype&, const newinterestrecordtype&) = default;
};

struct extra_bus_record_type {
  std::string name;  // strbig
  friend bool operator==(const extra_bus_record_type&, const extra_bus_record_type&) = default;
};

struct city_data_record_type {
  uint8_t area = 0;
  uint8_t city = 0;
  friend bool operator==(const city_data_record_type&, const city_data_record_type&) = default;
};

struct bus_array_record {
  uint16_t lyne = 0;   // 1..8 subway line, 9 extra stop
  uint16_t stop = 0;   // stop on that line, or extra stop number 1..384
  std::string bus_no;  // bus_no_type: route, "C1".."C17" for commuter rail
  uint8_t bus_place = 0;
  uint8_t bus_subway_stop = 0;  // Boolean
  char bus_ends = 'm';          // 's' first, 'e' last, 'm' between
  int16_t next_stop = 0;
  friend bool operator==(const bus_array_record&, const bus_array_record&) = default;
};

// True if a route number names a commuter-rail line: it begins with "C" or "c".
inline bool is_commuter_route(std::string_view bus_no) {
  return !bus_no.empty() && (bus_no[0] == 'C' || bus_no[0] == 'c');
}

struct pointkey_record {
  int16_t logical_index = 0;
  friend bool operator==(const pointkey_record&, const pointkey_record&) = default;
};

// Field encodings: little-endian integers; a string of capacity N is a length byte and N
// character bytes. A length byte above the capacity (a corrupt record) reads as the capacity.
std::string get_pstring(const uint8_t* p, int capacity);
void put_pstring(uint8_t* p, int capacity, std::string_view s);  // cuts s; zero-fills the rest
inline int16_t get_i16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void put_u16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

config_record decode_config(const uint8_t* p);
void encode_config(const config_record& r, uint8_t* p);
bustime_record decode_bustime(const uint8_t* p);
void encode_bustime(const bustime_record& r, uint8_t* p);
newinterestrecordtype decode_point(const uint8_t* p);
void encode_point(const newinterestrecordtype& r, uint8_t* p);
extra_bus_record_type decode_extra_stop(const uint8_t* p);
void encode_extra_stop(const extra_bus_record_type& r, uint8_t* p);
city_data_record_type decode_city(const uint8_t* p);
void encode_city(const city_data_record_type& r, uint8_t* p);
bus_array_record decode_bus_stop(const uint8_t* p);
void encode_bus_stop(const bus_array_record& r, uint8_t* p);
pointkey_record decode_pointkey(const uint8_t* p);
void encode_pointkey(const pointkey_record& r, uint8_t* p);
