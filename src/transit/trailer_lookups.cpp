#include "transit/trailer_lookups.h"

#include <cstdint>

#include "runtime/stop.h"
#include "transit/network_tables.h"
#include "transit/transit_state.h"

namespace {

// The name given for a record that names no stop: the same blank as an unreadable extra stop.
const std::string blank_name = " ";

// True if stop lies on line (1..8) of the built tables.
bool is_table_stop(const Transit& t, int line, int stop) {
  return t.systm && line >= 1 && line <= nolynes && stop >= 1 && stop <= t.lengthoflyne[line] &&
         stop <= 33;
}

// The file position of record k (from 1) of block b.
int32_t record_position(const Transit& t, const trailer::Block& b, int32_t k) {
  return t.exe_size - b.distance + b.record_size * (k - 1);
}

}  // namespace

// The stop name of bus-stop record local_index; extra stops are read from the executable.
std::string get_name(Transit& t, int16_t local_index) {
  if (!t.bus_array || local_index < 1 || local_index > 1501) return blank_name;
  const bus_array_record& r = (*t.bus_array)[static_cast<size_t>(local_index)];
  if (r.lyne < 9) {
    if (!is_table_stop(t, r.lyne, r.stop)) return blank_name;
    return systm_name(t, r.lyne, r.stop);
  }
  if (r.lyne > 9 || r.stop < 1 || r.stop > trailer::extra_stops_block.records) return blank_name;

  // Opened afresh for every lookup: nothing is cached between questions.
  if (t.extra_bus_file.fd >= 0) file_close(t.extra_bus_file);
  if (file_open_read(t.extra_bus_file, t.exe_name) != 0) return blank_name;
  if (const uint16_t rc =
          file_seek(t.extra_bus_file, record_position(t, trailer::extra_stops_block, r.stop)))
    run_error(rc);
  uint8_t raw[31];
  if (const uint16_t rc = file_read_exact(t.extra_bus_file, raw, sizeof raw)) run_error(rc);
  t.extra_bus_record = decode_extra_stop(raw);
  return t.extra_bus_record.name;
}

// True if name (cut to 30 characters) is a stop of the network tables.
bool issubway(const Transit& t, std::string_view name) {
  if (!t.systm) return false;
  const std::string_view cut = name.substr(0, trailer::strbig_capacity);
  for (int line = 1; line <= nolynes; ++line)
    for (int position = 1; position <= t.lengthoflyne[line] && position <= 33; ++position)
      if ((*t.systm)[line][position] == cut) return true;
  return false;
}

// Opens brix on the executable at the start of the points block, or ends the program.
void resetbrix(Transit& t) {
  file_close(t.brix);  // it may not be open
  if (file_open_read(t.brix, t.exe_name) != 0) halt(0);
  if (file_seek(t.brix, t.exe_size - trailer::points_block.distance) != 0) halt(0);
}

// Reads point record poi_record_number (from 1) through brix into t.poi.
void read_point(Transit& t, int16_t poi_record_number) {
  // A record number outside the points block (a corrupt index entry) is a disk read error.
  if (poi_record_number < 1 || poi_record_number > trailer::points_block.records)
    run_error(result_code::disk_read_error);
  if (const uint16_t rc =
          file_seek(t.brix, record_position(t, trailer::points_block, poi_record_number)))
    run_error(rc);
  uint8_t raw[66];
  if (const uint16_t rc = file_read_exact(t.brix, raw, sizeof raw)) run_error(rc);
  t.poi = decode_point(raw);
}
