#include "transit/trailer_layout.h"

#include <algorithm>
#include <cstring>

std::string get_pstring(const uint8_t* p, int capacity) {
  const int n = std::min<int>(p[0], capacity);
  return std::string(reinterpret_cast<const char*>(p + 1), static_cast<size_t>(n));
}

void put_pstring(uint8_t* p, int capacity, std::string_view s) {
  const size_t n = std::min(s.size(), static_cast<size_t>(capacity));
  p[0] = static_cast<uint8_t>(n);
  std::memset(p + 1, 0, static_cast<size_t>(capacity));
  std::memcpy(p + 1, s.data(), n);
}

config_record decode_config(const uint8_t* p) { return {p[0], p[1], p[2], p[3], p[4]}; }

void encode_config(const config_record& r, uint8_t* p) {
  p[0] = r.color;
  p[1] = r.daytime;
  p[2] = r.weekday;
  p[3] = r.saturday;
  p[4] = r.sunday;
}

bustime_record decode_bustime(const uint8_t* p) {
  return {
      get_pstring(p, trailer::string3_capacity), get_i16(p + 4), get_i16(p + 6), p[8], p[9], p[10]};
}

void encode_bustime(const bustime_record& r, uint8_t* p) {
  put_pstring(p, trailer::string3_capacity, r.route_number);
  put_u16(p + 4, static_cast<uint16_t>(r.last_bus));
  put_u16(p + 6, static_cast<uint16_t>(r.last_sat_bus));
  p[8] = r.sat_sun;
  p[9] = r.time_between;
  p[10] = r.wheelchair;
}

newinterestrecordtype decode_point(const uint8_t* p) {
  return {get_pstring(p, trailer::strbig_capacity), get_pstring(p + 31, trailer::strbig_capacity),
          get_i16(p + 62), get_i16(p + 64)};
}

void encode_point(const newinterestrecordtype& r, uint8_t* p) {
  put_pstring(p, trailer::strbig_capacity, r.newinfo);
  put_pstring(p + 31, trailer::strbig_capacity, r.stop);
  put_u16(p + 62, static_cast<uint16_t>(r.index));
  put_u16(p + 64, static_cast<uint16_t>(r.logical_i));
}

extra_bus_record_type decode_extra_stop(const uint8_t* p) {
  return {get_pstring(p, trailer::strbig_capacity)};
}

void encode_extra_stop(const extra_bus_record_type& r, uint8_t* p) {
  put_pstring(p, trailer::strbig_capacity, r.name);
}

city_data_record_type decode_city(const uint8_t* p) { return {p[0], p[1]}; }

void encode_city(const city_data_record_type& r, uint8_t* p) {
  p[0] = r.area;
  p[1] = r.city;
}

bus_array_record decode_bus_stop(const uint8_t* p) {
  return {get_u16(p),     get_u16(p + 2), get_pstring(p + 4, trailer::bus_no_capacity),
          p[9],           p[10],          static_cast<char>(p[11]),
          get_i16(p + 12)};
}

void encode_bus_stop(const bus_array_record& r, uint8_t* p) {
  put_u16(p, r.lyne);
  put_u16(p + 2, r.stop);
  put_pstring(p + 4, trailer::bus_no_capacity, r.bus_no);
  p[9] = r.bus_place;
  p[10] = r.bus_subway_stop;
  p[11] = static_cast<uint8_t>(r.bus_ends);
  put_u16(p + 12, static_cast<uint16_t>(r.next_stop));
}

pointkey_record decode_pointkey(const uint8_t* p) { return {get_i16(p)}; }

void encode_pointkey(const pointkey_record& r, uint8_t* p) {
  put_u16(p, static_cast<uint16_t>(r.logical_index));
}
