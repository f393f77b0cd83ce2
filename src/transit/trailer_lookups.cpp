#include "transit/trailer_lookups.h"

#include <array>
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
         stop <= stop_slots;
}

// Reads record k (from 1) of block b through f, positioned by the size last measured; a
// failing seek or read is a run-time error.
template <typename Record>
Record read_record(const Transit& t, ByteFile& f, const trailer::Block& b, int32_t k) {
  if (const uint16_t rc = file_seek(f, trailer::record_position(t.exe_size, b, k))) run_error(rc);
  std::array<uint8_t, trailer::record_size<Record>> raw{};
  if (const uint16_t rc = file_read_exact(f, raw.data(), static_cast<int32_t>(raw.size())))
    run_error(rc);
  return decode_record<Record>(raw.data());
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
  t.extra_bus_record =
      read_record<extra_bus_record_type>(t, t.extra_bus_file, trailer::extra_stops_block, r.stop);
  return t.extra_bus_record.name;
}

// True if name (cut to 30 characters) is a stop of the network tables.
bool issubway(const Transit& t, std::string_view name) {
  if (!t.systm) return false;
  const std::string_view cut = name.substr(0, trailer::strbig_capacity);
  for (int line = 1; line <= nolynes; ++line)
    for (int position = 1; position <= t.lengthoflyne[line] && position <= stop_slots; ++position)
      if ((*t.systm)[line][position] == cut) return true;
  return false;
}

// Opens brix on the executable at the start of the points block, or ends the program.
void resetbrix(Transit& t) {
  file_close(t.brix);  // it may not be open
  if (file_open_read(t.brix, t.exe_name) != 0) halt(0);
  if (file_seek(t.brix, trailer::block_position(t.exe_size, trailer::points_block)) != 0) halt(0);
}

// Reads point record poi_record_number (from 1) through brix into t.poi.
void read_point(Transit& t, int16_t poi_record_number) {
  // A record number outside the points block (a corrupt index entry) is a disk read error.
  if (poi_record_number < 1 || poi_record_number > trailer::points_block.records)
    run_error(result_code::disk_read_error);
  t.poi = read_record<newinterestrecordtype>(t, t.brix, trailer::points_block, poi_record_number);
}
