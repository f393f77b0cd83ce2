#pragma once
// The 44,955-byte trailer at the end of the executable: each record's fields (offset, width,
// kind), from which its encoding, its decoding and its size follow; each block's place, from the
// sizes of the blocks behind it; and where a record lies in the file. Shared by the loaders, the
// packer and the tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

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

namespace trailer {
// What every stored point record holds in the two fields the quiz never reads.
constexpr int16_t stored_point_index = 33;
constexpr int16_t stored_point_logical_i = 4212;
}  // namespace trailer

struct newinterestrecordtype {
  std::string newinfo;  // strbig: the place, lower case
  std::string stop;     // strbig: the stop it lies at
  int16_t index = trailer::stored_point_index;
  int16_t logical_i = trailer::stored_point_logical_i;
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

namespace trailer {

// How a field's bytes hold its value: one byte; a little-endian 16-bit integer, unsigned or
// signed; or a string of capacity width - 1, a length byte and then the character bytes.
enum class Kind { byte, u16, i16, text };

template <typename Record, typename T>
struct Field {
  T Record::*member;
  int32_t offset;
  int32_t width;
  Kind kind;
};
template <typename Record, typename T>
Field(T Record::*, int32_t, int32_t, Kind) -> Field<Record, T>;

// The field table of each record, in the order of its bytes.
template <typename Record>
struct Layout;

template <>
struct Layout<config_record> {
  using R = config_record;
  static constexpr std::tuple fields{
      Field{&R::color, 0, 1, Kind::byte},   Field{&R::daytime, 1, 1, Kind::byte},
      Field{&R::weekday, 2, 1, Kind::byte}, Field{&R::saturday, 3, 1, Kind::byte},
      Field{&R::sunday, 4, 1, Kind::byte},
  };
};

template <>
struct Layout<bustime_record> {
  using R = bustime_record;
  static constexpr std::tuple fields{
      Field{&R::route_number, 0, 4, Kind::text}, Field{&R::last_bus, 4, 2, Kind::i16},
      Field{&R::last_sat_bus, 6, 2, Kind::i16},  Field{&R::sat_sun, 8, 1, Kind::byte},
      Field{&R::time_between, 9, 1, Kind::byte}, Field{&R::wheelchair, 10, 1, Kind::byte},
  };
};

template <>
struct Layout<newinterestrecordtype> {
  using R = newinterestrecordtype;
  static constexpr std::tuple fields{
      Field{&R::newinfo, 0, 31, Kind::text},
      Field{&R::stop, 31, 31, Kind::text},
      Field{&R::index, 62, 2, Kind::i16},
      Field{&R::logical_i, 64, 2, Kind::i16},
  };
};

template <>
struct Layout<extra_bus_record_type> {
  using R = extra_bus_record_type;
  static constexpr std::tuple fields{Field{&R::name, 0, 31, Kind::text}};
};

template <>
struct Layout<city_data_record_type> {
  using R = city_data_record_type;
  static constexpr std::tuple fields{Field{&R::area, 0, 1, Kind::byte},
                                     Field{&R::city, 1, 1, Kind::byte}};
};

template <>
struct Layout<bus_array_record> {
  using R = bus_array_record;
  static constexpr std::tuple fields{
      Field{&R::lyne, 0, 2, Kind::u16},
      Field{&R::stop, 2, 2, Kind::u16},
      Field{&R::bus_no, 4, 5, Kind::text},
      Field{&R::bus_place, 9, 1, Kind::byte},
      Field{&R::bus_subway_stop, 10, 1, Kind::byte},
      Field{&R::bus_ends, 11, 1, Kind::byte},
      Field{&R::next_stop, 12, 2, Kind::i16},
  };
};

template <>
struct Layout<pointkey_record> {
  using R = pointkey_record;
  static constexpr std::tuple fields{Field{&R::logical_index, 0, 2, Kind::i16}};
};

// True if a field's kind and width suit the member it stores.
template <typename Record, typename T>
constexpr bool suits(const Field<Record, T>& f) {
  switch (f.kind) {
    case Kind::text:
      return std::is_same_v<T, std::string> && f.width >= 2 && f.width <= 256;
    case Kind::byte:
      return std::is_integral_v<T> && sizeof(T) == 1 && f.width == 1;
    case Kind::u16:
      return std::is_same_v<T, uint16_t> && f.width == 2;
    case Kind::i16:
      return std::is_same_v<T, int16_t> && f.width == 2;
  }
  return false;
}

// The size of a record, checking that its fields suit their members and follow each other
// from offset 0 without a gap or an overlap; 0 when they do not.
template <typename Record>
constexpr int32_t size_of_fields() {
  return std::apply(
      [](const auto&... f) {
        int32_t end = 0;
        const bool ok = ((suits(f) && f.offset == end && (end += f.width, true)) && ...);
        return ok ? end : 0;
      },
      Layout<Record>::fields);
}

template <typename Record>
constexpr int32_t record_size = size_of_fields<Record>();

// The capacity of a string field (its width less the length byte).
template <typename Record, typename T>
constexpr int capacity_of(const Field<Record, T>& f) {
  return f.width - 1;
}

}  // namespace trailer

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

// A record from its trailer::record_size<Record> bytes at p, field by field.
template <typename Record>
Record decode_record(const uint8_t* p) {
  static_assert(trailer::record_size<Record> > 0, "the field table has a gap or a misfit");
  Record r{};
  std::apply(
      [&](const auto&... f) {
        auto get = [&](const auto& field) {
          const uint8_t* at = p + field.offset;
          auto& v = r.*field.member;
          using T = std::remove_reference_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::string>)
            v = get_pstring(at, trailer::capacity_of(field));
          else if constexpr (sizeof(T) == 1)
            v = static_cast<T>(at[0]);
          else if constexpr (std::is_signed_v<T>)
            v = get_i16(at);
          else
            v = get_u16(at);
        };
        (get(f), ...);
      },
      trailer::Layout<Record>::fields);
  return r;
}

// Writes r as its trailer::record_size<Record> bytes at p, field by field.
template <typename Record>
void encode_record(const Record& r, uint8_t* p) {
  static_assert(trailer::record_size<Record> > 0, "the field table has a gap or a misfit");
  std::apply(
      [&](const auto&... f) {
        auto put = [&](const auto& field) {
          uint8_t* at = p + field.offset;
          const auto& v = r.*field.member;
          using T = std::remove_cv_t<std::remove_reference_t<decltype(v)>>;
          if constexpr (std::is_same_v<T, std::string>)
            put_pstring(at, trailer::capacity_of(field), v);
          else if constexpr (sizeof(T) == 1)
            at[0] = static_cast<uint8_t>(v);
          else
            put_u16(at, static_cast<uint16_t>(v));
        };
        (put(f), ...);
      },
      trailer::Layout<Record>::fields);
}

// The configuration record, which the colour setting reads and writes on its own.
inline config_record decode_config(const uint8_t* p) { return decode_record<config_record>(p); }
inline void encode_config(const config_record& r, uint8_t* p) { encode_record(r, p); }

namespace trailer {

struct Block {
  int32_t distance;     // from the end of the file to the block's first byte
  int32_t size;         // bytes
  int32_t record_size;  // bytes per record
  int32_t records;      // exact record count of the shipped block
};

// The block of `records` records of `Record` that lies just before block `next`.
template <typename Record>
constexpr Block block_before(const Block& next, int32_t records) {
  const int32_t size = record_size<Record> * records;
  return {next.distance + size, size, record_size<Record>, records};
}

// The blocks from the end of the file backwards: each lies just before the next, the last ends
// at the end of the file.
constexpr Block end_of_file{0, 0, 0, 0};
constexpr Block points_index_block = block_before<pointkey_record>(end_of_file, 262);
constexpr Block bus_stops_block = block_before<bus_array_record>(points_index_block, 824);
constexpr Block city_block = block_before<city_data_record_type>(bus_stops_block, 824);
constexpr Block extra_stops_block = block_before<extra_bus_record_type>(city_block, 384);
constexpr Block points_block = block_before<newinterestrecordtype>(extra_stops_block, 262);
constexpr Block bus_times_block = block_before<bustime_record>(points_block, 186);
constexpr Block config_block = block_before<config_record>(bus_times_block, 1);

constexpr int32_t config_offset = config_block.distance;
constexpr int32_t config_size = config_block.size;
constexpr int32_t trailer_size = config_offset;
static_assert(trailer_size == 44955, "the trailer's size is part of the file format");

// The string capacities of the record fields.
constexpr int strbig_capacity = capacity_of(std::get<0>(Layout<extra_bus_record_type>::fields));
constexpr int bus_no_capacity = capacity_of(std::get<2>(Layout<bus_array_record>::fields));
constexpr int string3_capacity = capacity_of(std::get<0>(Layout<bustime_record>::fields));

// The file position of block b's first byte, and of its record k (from 1), in a file of
// file_size bytes that ends with the trailer (a bare trailer is one of trailer_size bytes).
constexpr int32_t block_position(int32_t file_size, const Block& b) {
  return file_size - b.distance;
}
constexpr int32_t record_position(int32_t file_size, const Block& b, int32_t k) {
  return block_position(file_size, b) + b.record_size * (k - 1);
}

// The first byte of record k (from 1) of block b within the bytes of a bare trailer.
inline uint8_t* record_in(uint8_t* trailer_bytes, const Block& b, int32_t k) {
  return trailer_bytes + record_position(trailer_size, b, k);
}
inline const uint8_t* record_in(const uint8_t* trailer_bytes, const Block& b, int32_t k) {
  return trailer_bytes + record_position(trailer_size, b, k);
}

}  // namespace trailer
