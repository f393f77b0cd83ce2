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

// Reads up to block b's size from f into bytes, in one read; a read error is fatal. Gives the
// bytes read.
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
                       std::array<Record, N>& into) {
  const int32_t records = got / b.record_size;
  for (int32_t k = 1; k <= records; ++k)
    into[static_cast<size_t>(k)] =
        decode_record<Record>(bytes.data() + static_cast<ptrdiff_t>(k - 1) * b.record_size);
  return records;
}

// The probe before the bus-stop records: does the executable open at all? The handle goes
// again at once; nothing reads it.
bool executable_opens(const Transit& t) {
  ByteFile bus_array_file;
  return file_open_read(bus_array_file, t.exe_name, &t.executable) == 0;
}

// The bus-stop records into bus_array, and exe_size measured again.
void load_bus_stops(Transit& t, std::vector<uint8_t>& bytes) {
  ByteFile bus_array_read_file;
  if (const uint16_t rc = file_open_read(bus_array_read_file, t.exe_name, &t.executable))
    run_error(rc);
  if (const uint16_t rc = file_size(bus_array_read_file, t.exe_size)) run_error(rc);
  if (file_seek(bus_array_read_file,
                trailer::block_position(t.exe_size, trailer::bus_stops_block)) != 0)
    halt(0);
  const int32_t got = read_block(bus_array_read_file, trailer::bus_stops_block, bytes);
  t.no_bus_records =
      static_cast<int16_t>(decode_records(bytes, got, trailer::bus_stops_block, *t.bus_array));
  file_close(bus_array_read_file);
}

// The bus times, unless the executable does not open or is empty.
void load_bus_times(Transit& t, std::vector<uint8_t>& bytes) {
  ByteFile bstime_block;
  int32_t size = 0;
  if (file_open_read(bstime_block, t.exe_name, &t.executable) != 0 ||
      file_size(bstime_block, size) != 0 || size <= 0)
    return;
  if (file_seek(bstime_block, trailer::block_position(t.exe_size, trailer::bus_times_block)) != 0)
    halt(0);
  const int32_t got = read_block(bstime_block, trailer::bus_times_block, bytes);
  const int32_t times = decode_records(bytes, got, trailer::bus_times_block, t.bustime_array);
  file_close(bstime_block);
  t.no_time_records = static_cast<int16_t>(times);
}

// The city data, which nothing reads after start-up.
void load_city_data(Transit& t, std::vector<uint8_t>& bytes) {
  ByteFile cityblock;
  if (file_open_read(cityblock, t.exe_name, &t.executable) != 0 ||
      file_seek(cityblock, trailer::block_position(t.exe_size, trailer::city_block)) != 0)
    halt(0);
  const int32_t got = read_block(cityblock, trailer::city_block, bytes);
  decode_records(bytes, got, trailer::city_block, t.city_array);
}

}  // namespace

// Loads the points index into pointkeyarray and sets number_points_interest: the entries from
// the block's start up to the end of the file as measured, in one read.
void load_points_index_key_to_array(Transit& t) {
  t.number_points_interest = 0;
  ByteFile glim;
  int32_t exesize = 0;
  if (file_open_read(glim, t.exe_name, &t.executable) != 0 || file_size(glim, exesize) != 0)
    halt(0);

  // The block runs to the end of the file, and it fits pointkeyarray (asserted above).
  if (file_seek(glim, trailer::block_position(exesize, trailer::points_index_block)) == 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(trailer::points_index_block.size));
    int32_t got = 0;
    // A failed read, or an entry cut short by the end of a file that shrank, stops the program.
    if (file_read(glim, bytes.data(), trailer::points_index_block.size, got) != 0 ||
        got % trailer::points_index_block.record_size != 0)
      halt(0);
    t.number_points_interest = static_cast<int16_t>(
        decode_records(bytes, got, trailer::points_index_block, t.pointkeyarray));
  }
  file_close(glim);  // an error here no longer matters
}

// Bus-stop records, bus times and city data, and the opening of extra_bus_file.
void load_route_data(Transit& t) {
  if (!t.bus_array) t.bus_array = std::make_unique<bus_array_t>();
  std::vector<uint8_t> bytes;

  // The executable must open before its bus-stop records are read.
  if (!executable_opens(t)) {
    t.no_bus_records = 0;
  } else {
    load_bus_stops(t, bytes);
    t.no_time_records = 0;
    if (t.no_bus_records > 0) {
      load_bus_times(t, bytes);
      load_city_data(t, bytes);
    }
  }

  // Opened here for the lookups, which reopen it each time; errors do not matter yet.
  if (file_open_read(t.extra_bus_file, t.exe_name, &t.executable) == 0)
    file_seek(t.extra_bus_file, trailer::block_position(t.exe_size, trailer::extra_stops_block));
}
