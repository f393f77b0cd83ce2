#include "transit/trailer_loaders.h"

#include <array>
#include <cstdint>
#include <vector>

#include "runtime/stop.h"
#include "transit/transit_state.h"

namespace {

// Every block fits its memory image.
static_assert(trailer::bus_stops_block.records <= 1501);
static_assert(trailer::bus_times_block.records <= 200);
static_assert(trailer::city_block.records <= 1000);
static_assert(trailer::points_index_block.records <= 1001);

// Reads up to block b's size from f into bytes; a read error is fatal. Gives the bytes read.
int32_t read_block(ByteFile& f, const trailer::Block& b, std::vector<uint8_t>& bytes) {
  bytes.assign(static_cast<size_t>(b.size), 0);
  int32_t got = 0;
  if (const uint16_t rc = file_read(f, bytes.data(), b.size, got)) run_error(rc);
  return got;
}

// Decodes the whole records among the first `got` bytes of block b into into[1..]; gives
// their count.
template <typename Record, size_t N>
int32_t decode_records(const std::vector<uint8_t>& bytes, int32_t got, const trailer::Block& b,
                       std::array<Record, N>& into, Record (*decode)(const uint8_t*)) {
  const int32_t records = got / b.record_size;
  for (int32_t k = 1; k <= records; ++k)
    into[static_cast<size_t>(k)] =
        decode(bytes.data() + static_cast<ptrdiff_t>(k - 1) * b.record_size);
  return records;
}

}  // namespace

// Loads the points index into pointkeyarray and sets number_points_interest.
void load_points_index_key_to_array(Transit& t) {
  t.number_points_interest = 0;
  int32_t exesize = 0;
  if (file_open_read(t.glim, t.exe_name) != 0 || file_size(t.glim, exesize) != 0) halt(0);

  const int32_t capacity = static_cast<int32_t>(t.pointkeyarray.size()) - 1;
  int32_t at = 0;
  if (file_seek(t.glim, exesize - trailer::points_index_block.distance) == 0 && !file_eof(t.glim)) {
    // Ends at the end of the file as measured; also if the file changes under the loop.
    do {
      if (file_eof(t.glim) || t.number_points_interest >= capacity) break;
      uint8_t temppoint[2];
      if (file_read_exact(t.glim, temppoint, sizeof temppoint) != 0) halt(0);
      ++t.number_points_interest;
      t.pointkeyarray[static_cast<size_t>(t.number_points_interest)] = decode_pointkey(temppoint);
    } while (file_position(t.glim, at) == 0 && at < exesize);
  }
  file_close(t.glim);
}

// Bus-stop records, bus times and city data, and the opening of extra_bus_file.
void load_route_data(Transit& t) {
  std::vector<uint8_t> bytes;
  if (!t.bus_array) t.bus_array = std::make_unique<bus_array_t>();

  // The executable must open before its bus-stop records are read.
  if (file_open_read(t.bus_array_file, t.exe_name) != 0) {
    t.no_bus_records = 0;
  } else {
    if (const uint16_t rc = file_open_read(t.bus_array_read_file, t.exe_name)) run_error(rc);
    if (const uint16_t rc = file_size(t.bus_array_read_file, t.exe_size)) run_error(rc);
    if (file_seek(t.bus_array_read_file, t.exe_size - trailer::bus_stops_block.distance) != 0)
      halt(0);
    const int32_t got = read_block(t.bus_array_read_file, trailer::bus_stops_block, bytes);
    t.no_bus_records = static_cast<int16_t>(
        decode_records(bytes, got, trailer::bus_stops_block, *t.bus_array, decode_bus_stop));
    file_close(t.bus_array_read_file);

    t.no_time_records = 0;
    if (t.no_bus_records > 0) {
      int32_t size = 0;
      if (file_open_read(t.bstime_block, t.exe_name) == 0 && file_size(t.bstime_block, size) == 0 &&
          size > 0) {
        if (file_seek(t.bstime_block, t.exe_size - trailer::bus_times_block.distance) != 0) halt(0);
        const int32_t read = read_block(t.bstime_block, trailer::bus_times_block, bytes);
        const int32_t times =
            decode_records(bytes, read, trailer::bus_times_block, t.bustime_array, decode_bustime);
        file_close(t.bstime_block);
        t.no_time_records = static_cast<int16_t>(times);
      }
    }

    if (t.no_bus_records > 0) {
      if (file_open_read(t.cityblock, t.exe_name) != 0 ||
          file_seek(t.cityblock, t.exe_size - trailer::city_block.distance) != 0)
        halt(0);
      const int32_t read = read_block(t.cityblock, trailer::city_block, bytes);
      decode_records(bytes, read, trailer::city_block, t.city_array, decode_city);
    }
  }

  // Opened here for the lookups, which reopen it each time; errors do not matter yet.
  if (file_open_read(t.extra_bus_file, t.exe_name) == 0)
    file_seek(t.extra_bus_file, t.exe_size - trailer::extra_stops_block.distance);
}
